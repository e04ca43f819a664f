/*
 * Checks the mail, news and edit commands of the main window against a desktop made for the test.
 * The sandbox holds application entries that the window reads to fill its menus, and it records
 * what would be started or opened instead of doing it. A test opens the window, sends a menu's
 * aboutToShow to have it filled, triggers actions and then compares the records. The sandbox has
 * to be in place before the window opens and has to outlive it, which SetUp and TearDown see to.
 */
#include "ui/mail_commands.h"

// Before the bars: their status bar accessor needs the whole type.
#include "ui/bars/status_bar.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>
#include <QUrlQuery>

#include "app/window_features.h"
#include "main_window_fixture.h"
#include "ui/bars/bars.h"
#include "ui/bars/button_row.h"
#include "ui/bars/tool_bar.h"
#include "unit/desktop_sandbox.h"

namespace {

using desktoptest::DesktopSandbox;
using desktoptest::Started;
using mainwindowtest::EngineOf;

class MailCommandsTest : public mainwindowtest::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        desktop_ = std::make_unique<DesktopSandbox>();
        const QString sys = desktop_->systemApplications();
        // "Bird & Co" has an ampersand to test the menu caption, and its command a %u to test the
        // arguments. Ed is registered for text/html alone, so it belongs in the edit menu and not
        // among the mail clients.
        const QString mailto = "x-scheme-handler/mailto;";
        ASSERT_TRUE(
            DesktopSandbox::WriteApp(sys, "bird.desktop", "Bird & Co", "bird -mail %u", mailto));
        ASSERT_TRUE(DesktopSandbox::WriteApp(sys, "evo.desktop", "Evo", "evo", mailto));
        ASSERT_TRUE(DesktopSandbox::WriteApp(sys, "ed.desktop", "Ed", "ed --new", "text/html;"));
        // The cache names evo before bird although bird was written first. The menu lists Evo
        // first and Read Mail starts evo, so this order is the one that counts.
        ASSERT_TRUE(DesktopSandbox::WriteText(
            sys + "/mimeinfo.cache",
            "[MIME Cache]\nx-scheme-handler/mailto=evo.desktop;bird.desktop;\n"));
    }
    void TearDown() override {
        // The window goes first, as it works with the sandbox until it is gone; the base class
        // cleans up last.
        window_.reset();
        desktop_.reset();
        MainWindowFixture::TearDown();
    }

    QMenu* Menu(const char* name) const {
        return window_->findChild<QMenu*>(QString::fromLatin1(name));
    }
    // Returns nullptr unless exactly one action has the name, so an action created twice fails the
    // test just as a missing one does.
    QAction* Action(const char* name) const {
        const QList<QAction*> found = window_->findChildren<QAction*>(QString::fromLatin1(name));
        return found.size() == 1 ? found.first() : nullptr;
    }
    static QStringList Captions(const QMenu* menu) {
        QStringList captions;
        for (const QAction* a : menu->actions())
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return captions;
    }
    // A tab on `url` with `title` as its page title, made the active one.
    TBrowserTab* PageTab(const QString& url, const QString& title, const QString& html) {
        // The page's content and title are set on the scripted engine after the tab has opened.
        // Returns nullptr if no tab could be opened, which the callers assert.
        TBrowserTab* tab = OpenTab(url);
        if (!tab) return nullptr;
        EngineOf(tab)->setPageHtml(html);
        EngineOf(tab)->scriptTitleChange(title);
        return tab;
    }

    std::unique_ptr<DesktopSandbox> desktop_;
};

TEST_F(MailCommandsTest, MailMenuGetsItsClientsOnceAndLendsEveryItemToTheToolsMenu) {
    Open();
    QMenu* mail = Menu("pmMail");
    QMenu* tools = Menu("mnuToolsMailNews");
    ASSERT_TRUE(mail && tools);
    // Until the mail menu has opened, the Tools submenu is empty.
    EXPECT_TRUE(tools->actions().isEmpty());

    emit mail->aboutToShow();
    // The second signal stands for opening the menu again; if the clients were added anew, "Evo"
    // and "Bird && Co" would appear twice below.
    emit mail->aboutToShow();
    // The ampersand of "Bird & Co" is doubled because a single one in a menu text marks the
    // shortcut letter and would not be shown.
    const QStringList expected = {"&Read Mail...",
                                  "Ne&w Message...",
                                  "Send Link by &Email...",
                                  "Send Pa&ge by Email...",
                                  "Send View...",
                                  "-",
                                  "Read &News...",
                                  "-",
                                  "Evo",
                                  "Bird && Co"};
    EXPECT_EQ(Captions(mail), expected);
    // This compares pointers: both menus hold the same QAction objects, so a change to an item
    // shows in both.
    EXPECT_EQ(tools->actions(), mail->actions());
    EXPECT_TRUE(AppFeatures(*window_).MailCommands()->MailMenuBuilt());
    const QAction* bird = mail->actions().last();
    EXPECT_EQ(bird->statusTip(), "bird -mail %u");
    EXPECT_EQ(tools->actions().last()->statusTip(), "bird -mail %u");

    // Opening the Tools submenu (and the Tools menu) later changes nothing.
    emit Menu("pmTools")->aboutToShow();
    emit tools->aboutToShow();
    EXPECT_EQ(Captions(tools), expected);

    // A client item and Read Mail each start one program, directly.
    tools->actions().last()->trigger();
    Action("pmMailReadMail")->trigger();
    // With no address to pass on, the %u of "bird -mail %u" disappears and leaves the one argument
    // "-mail". Read Mail starts evo, whose command has no arguments.
    const QList<Started> started = {{"bird", {"-mail"}}, {"evo", {}}};
    EXPECT_EQ(desktop_->started, started);

    // The client items alone, appended to whatever menu is given.
    QMenu spare;
    spare.addAction(QStringLiteral("first"));
    // The items go in after what the menu already holds, without a separator, and "first" stays in
    // its place.
    AppFeatures(*window_).MailCommands()->AddMailClientItems(&spare);
    EXPECT_EQ(Captions(&spare), (QStringList{"first", "Evo", "Bird && Co"}));
}

TEST_F(MailCommandsTest, ToolBarButtonsAddedLaterAreWiredOnce) {
    Open();
    TButtonRow* bar = window_->Bars()->ToolBar();
    bars::TToolContext context;
    context.findMenu = [this](const QString& name) { return Menu(name.toLatin1().constData()); };
    bar->AddButton(bars::MakeToolButton(11, context), false);
    // The wiring runs again for this change. If the mail button were connected a second time, one
    // trigger would start evo twice and the list below would have two entries.
    bar->AddButton(bars::MakeToolButton(2, context), false);  // a second change of the bar
    QToolButton* button = bar->FindButton("tbMail");
    ASSERT_NE(button, nullptr);
    button->defaultAction()->trigger();
    const QList<Started> started = {{"evo", {}}};
    EXPECT_EQ(desktop_->started, started);
}

TEST_F(MailCommandsTest, LinksAndPagesGoToTheMailClient) {
    Open();
    // The title is chosen to be awkward. The ampersand, apostrophe and quotes are dropped, which
    // leaves two spaces after "Tom", while "é" and "#" have to survive the encoding.
    ASSERT_TRUE(PageTab("http://example.test/a?b=1&c=2#top", "Tom & Jerry's \"Café\" #1",
                        "<html><body>page</body></html>"));

    Action("pmMailNewsNewMessage")->trigger();
    Action("mnuFileSendLink")->trigger();
    ASSERT_EQ(desktop_->opened.size(), 2);
    EXPECT_EQ(desktop_->opened.at(0).toString(), "mailto:");
    const QUrlQuery link(desktop_->opened.at(1));
    EXPECT_EQ(link.queryItemValue("subject", QUrl::FullyDecoded),
              QString::fromUtf8("Tom  Jerrys Café #1"));
    // The address has "&", "=" and "#" of its own. Unless they are encoded inside the mailto link,
    // the body would end at "?b=1" and the rest would be read as another field and a fragment.
    EXPECT_EQ(link.queryItemValue("body", QUrl::FullyDecoded), "http://example.test/a?b=1&c=2#top");

    Action("pmMailSendFile")->trigger();
    // The page is first saved to a file, so the mail program may start some time after the
    // trigger.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !desktop_->started.isEmpty(); }));
    ASSERT_EQ(desktop_->started.size(), 1);
    const Started mailed = desktop_->started.first();
    EXPECT_EQ(mailed.program, "xdg-email");
    ASSERT_EQ(mailed.arguments.size(), 2);
    EXPECT_EQ(mailed.arguments.at(0), "--attach");
    // The second argument names the saved file, which has to be there with the page's content when
    // the mail program gets it.
    EXPECT_TRUE(DesktopSandbox::ReadText(mailed.arguments.at(1)).contains("page"));

    // Offline favorites are not kept here.
    EXPECT_FALSE(Action("mnuToolsSynchOffline")->isEnabled());
}

TEST_F(MailCommandsTest, EditMenuListsEditorsOnceAndOpensThePageAsOneArgument) {
    Open();
    QMenu* edit = Menu("pmEditDocument");
    ASSERT_NE(edit, nullptr);
    emit edit->aboutToShow();
    emit edit->aboutToShow();
    ASSERT_EQ(Captions(edit), QStringList({"Ed"}));
    // Here the status tip holds the id of the application entry, whereas a mail client's item
    // shows its command.
    EXPECT_EQ(edit->actions().first()->statusTip(), "ed.desktop");

    QSignalSpy editors(AppFeatures(*window_).MailCommands(), &TMailCommands::editorStarted);
    // A web page is saved to a file first.
    ASSERT_TRUE(PageTab("http://example.test/p", "P", "<p>web page</p>"));
    edit->actions().first()->trigger();
    // The signal may have come during the trigger already. The count is checked first because
    // wait() looks for a new signal and would miss that one.
    ASSERT_TRUE(editors.count() == 1 || editors.wait(5000));
    QStringList command = editors.at(0).at(0).toStringList();
    // "ed --new" has no field for the file, so the path is added as the last of three arguments.
    ASSERT_EQ(command.size(), 3);
    EXPECT_EQ(command.mid(0, 2), QStringList({"ed", "--new"}));
    EXPECT_TRUE(DesktopSandbox::ReadText(command.at(2)).contains("web page"));

    // A local page is edited where it is, its path one argument however odd.
    const QString path = desktop_->home.path() + "/my \"pages\"/it's $(x).htm";
    ASSERT_TRUE(DesktopSandbox::WriteText(path, "<p>local</p>"));
    ASSERT_TRUE(PageTab(QUrl::fromLocalFile(path).toString(), "Local", "<p>local</p>"));
    edit->actions().first()->trigger();
    // No waiting this time: nothing has to be saved, so the editor starts within the trigger.
    ASSERT_EQ(editors.count(), 2);
    EXPECT_EQ(editors.at(1).at(0).toStringList(), QStringList({"ed", "--new", path}));
    EXPECT_EQ(desktop_->started.size(), 2);
}

}  // namespace
