// Addresses that reach the window from outside (another program over the hand-over socket or
// D-Bus, shortcut and view files, the Open command's shortcut) never run as script in a page:
// each script address is refused with a box, and the same road still opens a web address.

#include "ui/main_window_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QMessageBox>

#include <future>

#include "core/startup.h"
#include "platform/ipc/automation.h"
#include "platform/ipc/handover.h"
#include "support/modal_dialogs.h"
#include "tabs/tab_list_dialogs.h"

namespace {

using namespace mainwindowtest;

// Gives the window two ways in from outside, a hand-over socket and a D-Bus service, whose
// callbacks both end in OpenHandedOver with the text and the new-tab choice. The helpers below
// play the sender, while this thread's event loop has to keep running to serve them.
class OutsideAddressesTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        SetHost("dms.example");
        Open();
        // The home tab must have reached the host before the logon call is made on its engine.
        QTRY_COMPARE(Home()->CurrentURL(), "http://dms.example");
        EngineOf(Home())->scriptExternalCall("UserLoggedOn");

        socketPath_ = socketDir_.filePath("handover");
        handOver_.setHandler(
            [this](const QString& text, bool newTab) { window_->OpenHandedOver(text, newTab); });
        ASSERT_TRUE(handOver_.start(socketPath_));

        // The process id keeps the name unique on the session bus, so test processes running side
        // by side do not claim the same one.
        serviceName_ = QStringLiteral("%1.OutsideTest%2")
                           .arg(QLatin1String(platform::kAutomationService))
                           .arg(QCoreApplication::applicationPid());
        target_.open = [this](const QString& text, bool newTab) {
            window_->OpenHandedOver(text, newTab);
        };
        automation_ = std::make_unique<platform::AutomationService>(nullptr, serviceName_);
        automation_->setTarget(&target_);
        ASSERT_TRUE(automation_->start());
    }
    void TearDown() override {
        // Both ways in are shut before the base class tears down, because their callbacks use
        // window_. The service lets go of target_ before it is destroyed.
        automation_->setTarget(nullptr);
        automation_.reset();
        handOver_.stop();
        MainWindowFixture::TearDown();
    }

    // Another process's hand-over: sent from a thread of its own while this one serves it.
    void SendOverSocket(quint32 code, const QString& text) {
        // The send waits up to five seconds for a reply that this thread must produce, so calling
        // it here would block its own answer. Meanwhile the polling below keeps events running,
        // and its limit of 6000 ms lets the sender's own 5000 ms run out first.
        auto answer = std::async(std::launch::async, [this, code, text] {
            return platform::SendHandOver(code, text, 5000, socketPath_);
        });
        QTRY_VERIFY_WITH_TIMEOUT(
            answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 6000);
        EXPECT_EQ(answer.get(), std::optional<quint32>(platform::kHandOverReplyDone));
    }
    void OpenOverDBus(const QString& text, bool newTab) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            serviceName_, QLatin1String(platform::kAutomationPath),
            QLatin1String(platform::kAutomationInterface), QStringLiteral("Open"));
        call << text << newTab;
        // Asynchronous because the service lives in this same thread: a blocking call would wait
        // for a reply that nobody is free to give.
        QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(pending.isFinished(), 6000);
        EXPECT_FALSE(pending.isError()) << pending.error().message().toStdString();
    }
    void OpenWithOpenCommand(const QString& path) {
        // The handler is registered first, as the action opens a modal dialog and returns only
        // after it has closed.
        testsupport::WhenModal<TfrmOpen>([path](TfrmOpen* dialog) {
            dialog->cboAddress->setEditText(path);
            dialog->chkNewTab->setChecked(true);
            dialog->cmdOK->click();
        });
        window_->findChild<QAction*>(QStringLiteral("pmFileOpen"))->trigger();
    }

    // Every address any tab's engine was asked to go to.
    QStringList Navigations() const {
        QStringList all;
        for (TBrowserTab* tab : Tabs()->AllTabs())
            if (platform::ScriptedBrowser* engine = EngineOf(tab)) all << engine->navigateCalls();
        return all;
    }
    // Finds the box by object name and only while visible, so a dismissed one waiting for deletion
    // is not taken for a new one. Null means that no box is showing, which the tests also wait
    // for.
    static QMessageBox* RefusalBox() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->objectName() == "scriptAddressRefusedBox" && box->isVisible())
                return box;
        }
        return nullptr;
    }

    QTemporaryDir socketDir_;
    QString socketPath_;
    platform::HandOverServer handOver_;
    QString serviceName_;
    platform::FunctionAutomationTarget target_;
    std::unique_ptr<platform::AutomationService> automation_;
};

// Tries nine sources with five script addresses each, 45 refusals in all, and after each source's
// five sends one web address the same way. That last step shows that the source really reaches the
// window, without which a refusal would prove little.
TEST_F(OutsideAddressesTest, ScriptAddressesFromEverySourceAreRefusedWithABox) {
    QTemporaryDir files;
    // Shared by the files and the web addresses, so no name repeats and a tab left by an earlier
    // source cannot satisfy a later check.
    int fileNumber = 0;
    // Each source takes the address as another program, a file or the user would give it.
    struct Source {
        const char* name;
        std::function<void(const QString& address)> open;
    };
    const auto shortcutFor = [&](const QString& address) {
        const QString path = files.filePath(QString("link%1.url").arg(++fileNumber));
        EXPECT_TRUE(WriteFile(path, "[InternetShortcut]\r\nURL=" + address.toUtf8() + "\r\n"));
        return path;
    };
    // The lock is either empty or "*" and goes right before the address, so a locked entry reads
    // "Daily=*javascript:..." and the mark must come off before the scheme can be recognised.
    const auto viewFor = [&](const QString& address, const QByteArray& lock) {
        const QString path = files.filePath(QString("view%1.kgp").arg(++fileNumber));
        EXPECT_TRUE(WriteFile(path, "[KeeperGroup]\r\nDaily=" + lock + address.toUtf8() + "\r\n"));
        return path;
    };
    const Source sources[] = {
        {"hand-over, active tab", [&](const QString& a) { SendOverSocket(2, a); }},
        {"hand-over, new tab", [&](const QString& a) { SendOverSocket(1, a); }},
        {"D-Bus Open, active tab", [&](const QString& a) { OpenOverDBus(a, false); }},
        {"D-Bus Open, new tab", [&](const QString& a) { OpenOverDBus(a, true); }},
        {".url handed over", [&](const QString& a) { SendOverSocket(2, shortcutFor(a)); }},
        {".url given to D-Bus", [&](const QString& a) { OpenOverDBus(shortcutFor(a), false); }},
        {".kgp handed over", [&](const QString& a) { SendOverSocket(1, viewFor(a, "")); }},
        {".kgp locked entry", [&](const QString& a) { OpenOverDBus(viewFor(a, "*"), true); }},
        {".url in the Open command",
         [&](const QString& a) { OpenWithOpenCommand(shortcutFor(a)); }},
    };
    // The spellings vary in letter case, with a leading blank and with a tab inside the scheme, so
    // comparing the first characters with "javascript:" would not match them all.
    const QString schemes[] = {
        "javascript:document.title='owned'",
        " JavaScript:alert(1)",
        "java\tscript:alert(2)",
        "vbscript:msgbox(1)",
        "data:text/html,<script>alert(3)</script>",
    };

    for (const Source& source : sources) {
        for (const QString& address : schemes) {
            SCOPED_TRACE(std::string(source.name) + " / " + address.toStdString());
            // Taken anew for every address, because each source's web address may add a tab or a
            // navigation.
            const QStringList tabsBefore = Urls();
            const int navigationsBefore = Navigations().size();
            source.open(address);
            QTRY_VERIFY(RefusalBox() != nullptr);
            QMessageBox* box = RefusalBox();
            EXPECT_TRUE(box->text().startsWith("Brisklet did not open"))
                << box->text().toStdString();
            // Trimmed because one address starts with a blank, which the message need not repeat.
            EXPECT_TRUE(box->text().contains(address.trimmed()));
            box->button(QMessageBox::Ok)->click();
            // The box must be gone before the next address, or the next wait would find this one
            // and pass too early.
            QTRY_VERIFY(RefusalBox() == nullptr);
            // Nothing opened, nothing went anywhere.
            EXPECT_EQ(Urls(), tabsBefore);
            EXPECT_EQ(Navigations().size(), navigationsBefore);
            // An unchanged count alone does not say where the engines went, so each recorded
            // address is checked too.
            for (const QString& url : Navigations())
                EXPECT_FALSE(IsScriptAddress(url)) << url.toStdString();
        }
        // The same road opens a web address as before.
        SCOPED_TRACE(source.name);
        const QString web = QString("http://dms.example/%1").arg(++fileNumber);
        source.open(web);
        QTRY_VERIFY(Urls().contains(web));
        EXPECT_EQ(RefusalBox(), nullptr);
    }
}

TEST_F(OutsideAddressesTest, AStormOfRefusalsShowsOneBoxAtATime) {
    // All twenty requests are made in a row without returning to the event loop in the test, so
    // later ones arrive before the first box can be answered.
    for (int i = 0; i < 20; ++i)
        window_->OpenHandedOver(QString("javascript:alert(%1)").arg(i), false);
    QTRY_VERIFY(RefusalBox() != nullptr);
    int boxes = 0;
    // Hidden boxes are counted as well, unlike in RefusalBox, so boxes created and held back for
    // later would also fail the check.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "scriptAddressRefusedBox") ++boxes;
    EXPECT_EQ(boxes, 1);
    RefusalBox()->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(RefusalBox() == nullptr);
}

}  // namespace
