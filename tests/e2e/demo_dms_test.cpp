/*
 * Runs a small Python web server as a child process and checks its pages over plain HTTP, with no
 * browser involved. The suite starts the server once and reads its address from the line it
 * prints; each test then sends requests through a helper that waits for the reply and returns
 * status, body, redirect target and final address. If the server does not start, the saved error
 * text makes each test fail in its set-up, before its body runs. Cookies live in the test's
 * network manager, so a log-on lasts from one request to the next within a test but not into
 * another test.
 */
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

namespace {

// The demo DMS server, started on a port the system chooses and stopped at the end.
class DemoDmsServer {
public:
    ~DemoDmsServer() {
        // A server that never started or has already exited needs no stopping. Otherwise it gets
        // five seconds to end by itself before it is killed, and the last wait collects the killed
        // process.
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Starts the server and waits for the line that gives its address.
    bool Start(QString* error) {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty()) {
            *error = QStringLiteral("python3 not found");
            return false;
        }
        process_.setProgram(python);
        process_.setArguments(
            {QStringLiteral(BRISKLET_SOURCE_DIR "/tools/demo-dms/server.py"), QStringLiteral("0")});
        process_.start();
        if (!process_.waitForStarted(10000)) {
            *error = process_.errorString();
            return false;
        }
        static const QRegularExpression ready(
            QStringLiteral("Demo DMS serving at (http://127\\.0\\.0\\.1:\\d+/)\\n"));
        QByteArray output;
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            // Output may come in pieces, so it is gathered and the whole text is searched again on
            // each pass.
            output += process_.readAllStandardOutput();
            const QRegularExpressionMatch match = ready.match(QString::fromUtf8(output));
            if (match.hasMatch()) {
                base_ = QUrl(match.captured(1));
                return true;
            }
            // Checked after the read and the match, so a last line printed just before the process
            // ended still counts. A server that dies early ends the loop at once instead of using
            // up the 20 seconds.
            if (process_.state() != QProcess::Running) break;
            // The time can run out between the loop's test and this call; the minimum of 1 ms
            // keeps the wait valid and short.
            process_.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        }
        *error =
            QStringLiteral("no ready line; output: %1; errors: %2")
                .arg(QString::fromUtf8(output), QString::fromUtf8(process_.readAllStandardError()));
        return false;
    }

    QUrl Url(const QString& path) const { return base_.resolved(QUrl(path)); }

private:
    QProcess process_;
    QUrl base_;
};

struct Response {
    // Stays 0 when no HTTP answer came, because the missing status attribute converts to 0.
    int status = 0;
    QByteArray body;
    QByteArray location;
    QUrl finalUrl;
};

// One server for the suite (starting Python is the slow part); each test has its own cookie jar.
class DemoDmsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new DemoDmsServer;
        startError_ = new QString;
        // Only the error text outlives a failed start. The null server pointer is what SetUp()
        // tests, and its fatal assertion keeps Fetch() from using that pointer.
        if (!server_->Start(startError_)) {
            delete server_;
            server_ = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
        delete startError_;
        startError_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(server_) << startError_->toStdString(); }

    // Fetches with the manager's cookie jar, following redirects unless told not to.
    Response Fetch(const QString& path, const QByteArray& postBody = {}, bool follow = true) {
        QNetworkRequest request(server_->Url(path));
        // With manual handling the 303 itself is returned, so a test can check its status and
        // Location. When redirects are followed, only the last answer is seen.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             follow ? QNetworkRequest::NoLessSafeRedirectPolicy
                                    : QNetworkRequest::ManualRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply;
        // Null, not empty, selects GET: the default argument is a null array, while an empty but
        // non-null body would still be posted.
        if (postBody.isNull()) {
            reply.reset(nam_.get(request));
        } else {
            request.setHeader(QNetworkRequest::ContentTypeHeader,
                              QByteArrayLiteral("application/x-www-form-urlencoded"));
            reply.reset(nam_.post(request, postBody));
        }
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        // The finished signal is delivered by the event loop that wait() runs. If the reply were
        // already finished, no further signal would come and the wait would last its full ten
        // seconds.
        if (!reply->isFinished()) {
            // A non-fatal check, since gtest's fatal ones cannot be used in a function that
            // returns a value. After a timeout the test goes on with whatever the reply holds.
            EXPECT_TRUE(finished.wait(10000)) << path.toStdString();
        }
        Response response;
        response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        response.body = reply->readAll();
        response.location = reply->rawHeader("Location");
        response.finalUrl = reply->url();
        return response;
    }

    static inline DemoDmsServer* server_ = nullptr;
    static inline QString* startError_ = nullptr;
    QNetworkAccessManager nam_;
};

TEST_F(DemoDmsTest, ServesTheLogOnForm) {
    const Response page = Fetch(QStringLiteral("/"));
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("<form")) << page.body.constData();
    EXPECT_TRUE(page.body.contains("method=\"post\" action=\"/logon\""));
    EXPECT_TRUE(page.body.contains("name=\"user\""));
    EXPECT_TRUE(page.body.contains("type=\"password\" id=\"password\" name=\"password\""));
}

// The steps depend on their order: refused without a session, refused with an empty user name,
// logged on, saving, logged off. The cookie jar carries the session between them.
TEST_F(DemoDmsTest, LogOnTellsTheBrowserAndLogOffEndsTheSession) {
    // Without a session the dashboard sends the user back to the log-on page.
    const Response early = Fetch(QStringLiteral("/dashboard.html"));
    EXPECT_EQ(early.finalUrl.path(), QStringLiteral("/"));
    EXPECT_EQ(early.finalUrl.query(), QStringLiteral("expired=1"));

    const Response empty = Fetch(QStringLiteral("/logon"), "user=&password=x", false);
    EXPECT_EQ(empty.status, 303);
    EXPECT_EQ(empty.location, QByteArray("/?error=1"));

    // The name is sent percent-encoded; "ann%20lee" must come back from /api/session as "ann lee".
    const Response logon = Fetch(QStringLiteral("/logon"), "user=ann%20lee&password=x", false);
    EXPECT_EQ(logon.status, 303);
    EXPECT_EQ(logon.location, QByteArray("/dashboard.html"));

    const Response dashboard = Fetch(QStringLiteral("/dashboard.html"));
    EXPECT_EQ(dashboard.status, 200);
    EXPECT_EQ(dashboard.finalUrl.path(), QStringLiteral("/dashboard.html"));
    // Matched literally, with the line break and four spaces, so re-indenting the page's script
    // fails this check.
    EXPECT_TRUE(
        dashboard.body.contains("if (window.external && window.external.userloggedon) {\n    "
                                "window.external.userloggedon();"));
    EXPECT_TRUE(dashboard.body.contains("window.external.userloggedoff();"));
    EXPECT_TRUE(dashboard.body.contains("href=\"/logoff\""));

    const QJsonObject session =
        QJsonDocument::fromJson(Fetch(QStringLiteral("/api/session")).body).object();
    EXPECT_TRUE(session.value(QStringLiteral("loggedOn")).toBool());
    EXPECT_EQ(session.value(QStringLiteral("user")).toString(), QStringLiteral("ann lee"));

    // The body decodes to "<b>Lee", which must appear as "&lt;b&gt;Lee". The expected record
    // number is 1, and no other test in this suite posts to /save.
    const Response saved =
        Fetch(QStringLiteral("/save"), "last_name=%3Cb%3ELee&vin=WAUZZZ8K9BA000001");
    EXPECT_EQ(saved.status, 200);
    EXPECT_TRUE(saved.body.contains("Record 1 saved."));
    EXPECT_TRUE(saved.body.contains("&lt;b&gt;Lee"));  // the page escapes what was typed

    const Response logoff = Fetch(QStringLiteral("/logoff"));
    EXPECT_EQ(logoff.finalUrl.path(), QStringLiteral("/"));
    const QJsonObject after =
        QJsonDocument::fromJson(Fetch(QStringLiteral("/api/session")).body).object();
    // The default of true makes a missing key or an unreadable reply fail here, rather than pass
    // as logged off.
    EXPECT_FALSE(after.value(QStringLiteral("loggedOn")).toBool(true));
}

TEST_F(DemoDmsTest, PagesForWindowsLeaveGuardAndBlockedImages) {
    const Response windows = Fetch(QStringLiteral("/windows.html"));
    EXPECT_EQ(windows.status, 200);
    for (const char* needle : {"if (window.external && window.external.nextnewpopup) {",
                               "window.open('/popup.html?kind=popup', 'x', 'width=400,height=300')",
                               "if (window.external && window.external.nextnewexternal) {",
                               "target=\"_blank\"", "window.open(\"javascript:"}) {
        EXPECT_TRUE(windows.body.contains(needle)) << needle;
    }
    EXPECT_EQ(Fetch(QStringLiteral("/popup.html?kind=blank")).status, 200);
    EXPECT_TRUE(Fetch(QStringLiteral("/unload.html")).body.contains("'beforeunload'"));

    const Response blocked = Fetch(QStringLiteral("/blocked.html"));
    EXPECT_TRUE(blocked.body.contains("src=\"/ads/banner-468x60.svg\""));
    // Requested directly, to show that the picture named in the page really exists on the server.
    const Response ad = Fetch(QStringLiteral("/ads/banner-468x60.svg"));
    EXPECT_EQ(ad.status, 200);
    EXPECT_TRUE(ad.body.startsWith("<svg"));

    const Response icon = Fetch(QStringLiteral("/favicon.ico"));
    EXPECT_EQ(icon.status, 200);
    QImage image;
    // Fatal, because the pixel checks below need a decoded image.
    ASSERT_TRUE(image.loadFromData(icon.body, "ICO"));
    EXPECT_EQ(image.size(), QSize(16, 16));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);    // rounded corner
    EXPECT_EQ(qAlpha(image.pixel(8, 8)), 255);  // solid middle

    EXPECT_EQ(Fetch(QStringLiteral("/no-such-page.html")).status, 404);
}

}  // namespace
