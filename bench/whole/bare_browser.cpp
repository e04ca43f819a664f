// The baseline for the whole-process benchmarks: the plainest QtWebEngine program that shows
// the given addresses, one QWebEngineView each, in a tab widget. No settings, no tabs logic.
// With --show-each as the first argument every tab is brought to the front once, one after the
// other as they are opened, the last staying in front: what a browser does with tabs it opens in
// the foreground. Without it only the first tab is ever shown.
#include <QApplication>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QTabWidget window;
    QStringList addresses = QApplication::arguments().mid(1);
    const bool showEach = !addresses.isEmpty() && addresses.first() == "--show-each";
    if (showEach) addresses.removeFirst();
    for (const QString& address : addresses) {
        auto* view = new QWebEngineView(&window);
        view->load(QUrl::fromUserInput(address));
        window.addTab(view, address);
    }
    window.resize(1024, 768);
    window.show();
    if (showEach) {
        // One tab in front every 100 ms, about the pace at which addresses are handed over.
        auto* next = new QTimer(&window);
        next->setInterval(100);
        QObject::connect(next, &QTimer::timeout, [&window, next] {
            if (window.currentIndex() + 1 >= window.count()) {
                next->stop();
                return;
            }
            window.setCurrentIndex(window.currentIndex() + 1);
        });
        next->start();
    }
    return QApplication::exec();
}
