// The baseline for the whole-process benchmarks: the plainest QtWebEngine program that shows
// the given addresses, one QWebEngineView each, in a tab widget. No settings, no tabs logic.
#include <QApplication>
#include <QTabWidget>
#include <QUrl>
#include <QWebEngineView>

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QTabWidget window;
    const QStringList addresses = QApplication::arguments().mid(1);
    for (const QString& address : addresses) {
        auto* view = new QWebEngineView(&window);
        view->load(QUrl::fromUserInput(address));
        window.addTab(view, address);
    }
    window.resize(1024, 768);
    window.show();
    return QApplication::exec();
}
