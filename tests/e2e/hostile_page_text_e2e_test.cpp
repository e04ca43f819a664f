// What pages of another site say to the program, on the real engine: markup in a script error
// is shown as text and nothing it names is opened; a page that changes its title as fast as it
// can reaches the program a few times a second, and the other tabs go on loading meanwhile. The
// DMS is served on 127.0.0.1, the foreign site is the same fixture server reached as "localhost".

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>

#include "browser/keeper_browser.h"
#include "browser/script_error_reporter.h"
#include "e2e/window_fixture.h"
#include "platform/engine/browser_engine.h"
#include "tabs/browser_tab.h"
#include "tabs/tab_manager.h"
#include "ui/main_window.h"

namespace {

// Watches a FIFO for a reader: whoever opens it to read is seen, and let go at once (a writer
// that comes and goes ends the reader's wait with an empty file), so a window that tried to load
// it is neither stuck nor unseen.
class FifoWatch {
public:
    explicit FifoWatch(const QString& path) : path_(path.toLocal8Bit()) {
        thread_.reset(QThread::create([this] {
            while (!stop_.loadRelaxed()) {
                const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    opened_.fetchAndAddRelaxed(1);
                    ::close(fd);
                }
                QThread::msleep(5);
            }
        }));
        thread_->start();
    }
    ~FifoWatch() {
        stop_.storeRelaxed(1);
        thread_->wait();
    }
    int opened() const { return opened_.loadRelaxed(); }

private:
    QByteArray path_;
    QAtomicInt stop_;
    QAtomicInt opened_;
    std::unique_ptr<QThread> thread_;
};

// Runs the event loop until `done` holds or the time is up. QTest::qWaitFor sleeps between its
// rounds of events, which holds back the engine's own work on this thread; a storm test must not
// slow the engine down.
bool RunUntil(const std::function<bool()>& done, int timeoutMs) {
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > timeoutMs) loop.quit();
    });
    poll.start(20);
    if (!done()) loop.exec();
    return done();
}

class HostilePageTextE2eTest : public e2etest::WindowE2eTest {
protected:
    void SetUp() override {
        WindowE2eTest::SetUp();
        if (HasFatalFailure()) return;
        server_.serve("/", "<html><head><title>DMS</title></head><body>DMS</body></html>");
        server_.serve("/ping", R"html(<html><head><title>Ping</title></head><body><script>
              document.title = 'Pong';
            </script></body></html>)html");
    }
};

// The page's console.error names a local file as a picture and links to another; the FIFO in
// its place would hold the window's thread in open() for as long as nobody writes to it.
TEST_F(HostilePageTextE2eTest, AScriptErrorsMarkupIsShownAsTextAndNothingItNamesIsOpened) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString fifo = folder.filePath(QStringLiteral("pic.png"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString markup =
        QStringLiteral(R"(<b>X</b><img src="%1"><a href="file:///etc/passwd">l</a>)").arg(fifo);
    server_.serve("/err", QStringLiteral("<html><head><title>Err</title></head><body><script>"
                                         "window.addEventListener('load', function () {"
                                         " console.error('%1'); });</script></body></html>")
                              .arg(markup));
    server_.serve("/framed", QStringLiteral("<html><head><title>DMS framed</title></head><body>"
                                            "<iframe src='%1'></iframe></body></html>")
                                 .arg(foreign("/err")));
    const struct {
        const char* name;
        QString address;
    } cases[] = {
        {"a page of another site", foreign("/err")},
        {"a foreign frame in a DMS page", page("/framed")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FifoWatch watch(fifo);
        ScriptErrorReporter reporter(0);
        ScriptErrorReporter::SetShared(&reporter);
        const auto restore = qScopeGuard([] { ScriptErrorReporter::SetShared(nullptr); });
        TTabManager* tabs = OpenWindowOnDms();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_FALSE(TKeeperBrowser::SuppressScriptErrors());
        tabs->OpenAddress(c.address, true);

        (void)QTest::qWaitFor([&] { return reporter.Box() != nullptr; }, 30000);
        QMessageBox* box = reporter.Box();
        ASSERT_NE(box, nullptr);
        // Laid out and painted, as on the screen.
        (void)box->grab();
        QCoreApplication::processEvents();

        bool shown = false;
        for (QLabel* label : box->findChildren<QLabel*>()) {
            const Qt::TextFormat format = label->textFormat();
            const bool rich = format == Qt::RichText ||
                              (format == Qt::AutoText && Qt::mightBeRichText(label->text()));
            QString text = label->text();
            if (rich) {
                QTextDocument document;
                document.setHtml(label->text());
                text = document.toPlainText();
            }
            if (text.contains(markup)) shown = true;
        }
        EXPECT_TRUE(shown) << "the box does not show the page's text as written: "
                           << box->informativeText().toStdString();
        EXPECT_EQ(watch.opened(), 0) << "the window opened the file the page named";
        box->close();
        window_.reset();
    }
}

TEST_F(HostilePageTextE2eTest, ATitleStormReachesTheProgramAFewTimesAndItsLastTitleArrives) {
    server_.serve("/storm", R"html(<html><head><title>Storm</title></head><body><script>
          window.addEventListener('load', function () {
            for (var i = 0; i <= 5000; i++) document.title = 't' + i;
          });
        </script></body></html>)html");
    TTabManager* tabs = OpenWindowOnDms();
    ASSERT_FALSE(HasFatalFailure());
    tabs->OpenAddress(foreign("/storm"), true);
    TBrowserTab* storm = tabs->ActiveTab();
    ASSERT_NE(storm, tabs->HomeTab());
    QSignalSpy titles(storm->Browser()->Engine(), &platform::BrowserEngine::TitleChange);

    (void)RunUntil([&] { return storm->TitleText() == QLatin1String("t5000"); }, 60000);
    EXPECT_EQ(storm->TitleText(), QStringLiteral("t5000"));
    ASSERT_FALSE(titles.isEmpty());
    EXPECT_EQ(titles.last().at(0).toString(), QStringLiteral("t5000"));
    // 5001 titles, a few of which the program is told.
    EXPECT_LE(titles.count(), 60);
}

TEST_F(HostilePageTextE2eTest, ADmsTabLoadsWhileAForeignPageKeepsChangingItsTitle) {
    // Fifteen seconds of titles without a pause: the page gives its thread back to nothing,
    // so nothing the engine does for pages in the background slows it down.
    server_.serve("/endless", R"html(<html><head><title>Endless</title></head><body><script>
          window.addEventListener('load', function () {
            var n = 0, end = Date.now() + 15000;
            while (Date.now() < end) document.title = 'e' + (n++);
          });
        </script></body></html>)html");
    TTabManager* tabs = OpenWindowOnDms();
    ASSERT_FALSE(HasFatalFailure());
    tabs->OpenAddress(foreign("/endless"), true);
    TBrowserTab* storm = tabs->ActiveTab();
    ASSERT_NE(storm, tabs->HomeTab());
    QSignalSpy titles(storm->Browser()->Engine(), &platform::BrowserEngine::TitleChange);
    (void)RunUntil([&] { return titles.count() >= 3; }, 30000);
    ASSERT_GE(titles.count(), 3);

    // A DMS page opened meanwhile in another tab loads and runs its script.
    TBrowserTab* ping = tabs->BackgroundTab();
    ASSERT_NE(ping, storm);
    ping->NavigateTab(page("/ping"));
    (void)RunUntil([&] { return ping->TitleText() == QLatin1String("Pong"); }, 20000);
    EXPECT_EQ(ping->TitleText(), QStringLiteral("Pong"));

    // The storm goes on, and reaches the program about ten times a second at most: five more
    // titles take at least four intervals (timers may fire a little early).
    const qsizetype before = titles.count();
    QElapsedTimer clock;
    clock.start();
    (void)RunUntil([&] { return titles.count() >= before + 5; }, 20000);
    ASSERT_GE(titles.count(), before + 5);
    EXPECT_GE(clock.elapsed(), 4 * 90)
        << (titles.count() - before) << " titles in " << clock.elapsed() << " ms";
    EXPECT_TRUE(titles.last().at(0).toString().startsWith(QLatin1Char('e')));
}

}  // namespace
