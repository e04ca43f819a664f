#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

#include "browser/keeper_browser.h"
#include "browser/page_dialogs.h"
#include "browser/script_error_reporter.h"
#include "core/string_loader.h"
#include "platform/engine/scripted_browser.h"
#include "support/app_globals.h"
#include "support/test_env.h"

using platform::ScriptedBrowser;

namespace {

template <typename T>
T* FindTopLevel(const QString& objectName = QString()) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* found = qobject_cast<T*>(widget);
        if (found && found->isVisible() &&
            (objectName.isEmpty() || found->objectName() == objectName))
            return found;
    }
    return nullptr;
}

void CloseTopLevelDialogs() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QDialog*>(widget) && widget->isVisible()) widget->close();
    }
}

class KeeperBrowserTest : public ::testing::Test {
protected:
    KeeperBrowserTest() : creator_([](QObject* parent) { return new ScriptedBrowser(parent); }) {
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        field_ = new QLineEdit(window_.get());
        layout->addWidget(field_);
        browser_ = new TKeeperBrowser(window_.get());
        layout->addWidget(browser_);
        window_->resize(400, 300);
    }
    ~KeeperBrowserTest() override {
        CloseTopLevelDialogs();
        window_.reset();
        TKeeperBrowser::SetSuppressScriptErrors(false);
        TKeeperBrowser::SetUseFlatBrowserBorder(false);
        TKeeperBrowser::SetEngineOptionsHandler({});
    }

    ScriptedBrowser* Engine() const { return static_cast<ScriptedBrowser*>(browser_->Engine()); }

    void Visit(int first, int last) {
        for (int n = first; n <= last; ++n) browser_->NavigateTo(Page(n));
    }
    static QString Page(int n) { return QStringLiteral("http://dms.test/page%1.html").arg(n); }

    platform::ScopedEngineCreator creator_;
    testsupport::ScopedStringLoader strings_;
    std::unique_ptr<QWidget> window_;
    QLineEdit* field_ = nullptr;
    TKeeperBrowser* browser_ = nullptr;
};

TEST_F(KeeperBrowserTest, StartsEmptyAroundTheFactorysEngine) {
    ASSERT_NE(qobject_cast<ScriptedBrowser*>(browser_->Engine()), nullptr);
    EXPECT_EQ(browser_->Engine()->parent(), browser_);
    EXPECT_EQ(browser_->Engine()->widget()->parentWidget(), browser_);
    EXPECT_EQ(browser_->focusProxy(), browser_->Engine()->widget());
    EXPECT_TRUE(browser_->CurrentURL().isEmpty());
    EXPECT_FALSE(browser_->CanGoBack());
    EXPECT_FALSE(browser_->CanGoForward());
    EXPECT_EQ(browser_->History().Count(), 0);
    EXPECT_EQ(browser_->GetTextSize(), 2);
}

TEST_F(KeeperBrowserTest, AddOnClassIdsAreAcceptedAndSkipped) {
    TKeeperBrowser other(window_.get(), {QStringLiteral("{00000000-1111-2222-3333-444444444444}"),
                                         QStringLiteral("not a class id"), QString()});
    other.NavigateTo(Page(1));
    EXPECT_EQ(other.CurrentURL(), Page(1));
}

TEST_F(KeeperBrowserTest, KeepsAddressTitleAndBackForwardStates) {
    Engine()->setPageTitle(Page(2), QStringLiteral("Second"));
    QSignalSpy titles(browser_, &TKeeperBrowser::OnTitleChangeWrapper);
    QSignalSpy completes(browser_, &TKeeperBrowser::OnNavigateComplete2Wrapper);
    QSignalSpy documents(browser_, &TKeeperBrowser::OnDocumentCompleteWrapper);
    QSignalSpy commands(browser_, &TKeeperBrowser::OnCommandStateChangeWrapper);
    Visit(1, 3);
    EXPECT_EQ(browser_->CurrentURL(), Page(3));
    EXPECT_FALSE(browser_->CanGoForward());
    EXPECT_TRUE(browser_->CanGoBack());
    EXPECT_EQ(completes.size(), 3);
    EXPECT_EQ(documents.size(), 3);
    EXPECT_EQ(commands.size(), 6);
    ASSERT_EQ(browser_->History().Count(), 3);
    EXPECT_EQ(browser_->History().Item(1).Title, QStringLiteral("Second"));

    browser_->GoBack();
    EXPECT_EQ(browser_->CurrentURL(), Page(2));
    EXPECT_EQ(browser_->PageTitle(), QStringLiteral("Second"));
    EXPECT_EQ(titles.last().at(0).toString(), QStringLiteral("Second"));
    EXPECT_TRUE(browser_->CanGoForward());
    EXPECT_EQ(browser_->History().Current(), 1);
    EXPECT_EQ(browser_->History().Count(), 3);

    // A title change while on the page renames its entry.
    Engine()->scriptTitleChange(QStringLiteral("Q&A"));
    EXPECT_EQ(browser_->PageTitle(), QStringLiteral("Q&A"));
    EXPECT_EQ(browser_->History().Item(1).Title, QStringLiteral("Q&A"));
}

TEST_F(KeeperBrowserTest, MovesInsideTheDocumentAreHistoryStepsNobodyCanCancel) {
    Visit(1, 1);
    QStringList asked;
    const auto refuse = QObject::connect(
        browser_, &TKeeperBrowser::OnBeforeNavigate2Wrapper, browser_,
        [&asked](const QString& url, platform::FrameId, const QString&, bool* cancel) {
            asked << url;
            *cancel = true;
        });
    QSignalSpy completes(browser_, &TKeeperBrowser::OnNavigateComplete2Wrapper);
    const QString anchored = Page(1) + QStringLiteral("#part%202");
    Engine()->scriptSameDocumentNavigation(anchored);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(browser_->CurrentURL(), anchored);
    EXPECT_TRUE(browser_->CanGoBack());
    ASSERT_EQ(completes.size(), 1);
    EXPECT_EQ(completes.at(0).at(1).toString(), anchored);
    ASSERT_EQ(browser_->History().Count(), 2);
    EXPECT_EQ(browser_->History().Current(), 1);
    EXPECT_EQ(browser_->History().Item(1).URL, anchored);

    // The next ordinary navigation is counted as before.
    QObject::disconnect(refuse);
    Visit(2, 2);
    EXPECT_EQ(browser_->History().Count(), 3);
    EXPECT_EQ(browser_->History().Current(), 2);
}

TEST_F(KeeperBrowserTest, GoBackAndForwardOnlyWhenEnabled) {
    browser_->NavigateTo(Page(1));
    browser_->GoBack();
    browser_->GoForward();
    EXPECT_EQ(Engine()->historyIndex(), 0);
    EXPECT_EQ(browser_->CurrentURL(), Page(1));
}

TEST_F(KeeperBrowserTest, CancelledNavigationChangesNothing) {
    Visit(1, 2);
    QObject::connect(browser_, &TKeeperBrowser::OnBeforeNavigate2Wrapper, browser_,
                     [](const QString& url, platform::FrameId, const QString&, bool* cancel) {
                         if (url.contains(QLatin1String("blocked"))) *cancel = true;
                     });
    EXPECT_FALSE(Engine()->scriptNavigate(QStringLiteral("http://dms.test/blocked")));
    EXPECT_EQ(browser_->CurrentURL(), Page(2));
    EXPECT_EQ(browser_->History().Count(), 2);
    // The cancelled navigation stays pending until a completion of the same frame arrives.
    Engine()->scriptNavigate(Page(3));
    EXPECT_EQ(browser_->History().Count(), 3);
    EXPECT_EQ(browser_->History().Item(2).URL, Page(3));
}

TEST_F(KeeperBrowserTest, ThirtyPagesThroughTheBrowserKeepTwentyFive) {
    Visit(1, 30);
    EXPECT_EQ(browser_->History().Count(), 25);
    EXPECT_EQ(browser_->History().Current(), 24);
    EXPECT_EQ(browser_->History().Item(0).URL, Page(6));
}

TEST_F(KeeperBrowserTest, GoHistoryMovesEngineAndList) {
    Visit(1, 5);
    browser_->GoHistory(-2);
    EXPECT_EQ(Engine()->historyIndex(), 2);
    EXPECT_EQ(browser_->History().Current(), 2);
    EXPECT_EQ(browser_->CurrentURL(), Page(3));
    // Beyond the start the engine cannot go; the list still moves to its first entry.
    browser_->GoHistory(-5);
    EXPECT_EQ(Engine()->historyIndex(), 2);
    EXPECT_EQ(browser_->History().Current(), 0);
    browser_->GoHistory(9);
    EXPECT_EQ(browser_->History().Current(), 4);
}

TEST_F(KeeperBrowserTest, GoHistoryWithoutDocumentDoesNothing) {
    browser_->GoHistory(-1);
    EXPECT_EQ(browser_->History().Current(), 0);
    EXPECT_TRUE(Engine()->navigateCalls().isEmpty());
}

TEST_F(KeeperBrowserTest, HistoryLengthZeroRestartsTheList) {
    Visit(1, 3);
    Engine()->setHistoryLengthOverride(0);
    browser_->NavigateTo(Page(4));
    ASSERT_EQ(browser_->History().Count(), 1);
    EXPECT_EQ(browser_->History().Item(0).URL, Page(4));
}

TEST_F(KeeperBrowserTest, MailAddressesReachTheOwnerButNotTheHistory) {
    Visit(1, 2);
    QSignalSpy before(browser_, &TKeeperBrowser::OnBeforeNavigate2Wrapper);
    Engine()->scriptNavigate(QStringLiteral("mailto:parts@dms.test"));
    ASSERT_EQ(before.size(), 1);
    EXPECT_EQ(before.first().at(0).toString(), QStringLiteral("mailto:parts@dms.test"));
    EXPECT_EQ(browser_->History().Count(), 2);
    Engine()->scriptNavigate(QStringLiteral("JavaScript:void(0)"));
    EXPECT_EQ(browser_->History().Count(), 3);
}

TEST_F(KeeperBrowserTest, TargetedFrameNavigationsMakeEntries) {
    Engine()->setFrameCount(2);
    Visit(1, 1);
    Engine()->scriptFrameNavigate(platform::kSubFrame, Page(7), QStringLiteral("main"), true);
    ASSERT_EQ(browser_->History().Count(), 2);
    EXPECT_EQ(browser_->History().Item(1).URL, Page(7));
    EXPECT_EQ(browser_->History().Item(1).Frame, QStringLiteral("main"));
    // A frame load without a target is not a step; the address stays the top page's.
    Engine()->scriptFrameNavigate(platform::kSubFrame, Page(8), QString(), false);
    EXPECT_EQ(browser_->History().Count(), 2);
    EXPECT_EQ(browser_->CurrentURL(), Page(1));
}

TEST_F(KeeperBrowserTest, ContextMenuHasTheNineItemsWithTheirStates) {
    Visit(1, 2);
    platform::ContextMenuInfo info;
    info.globalPos = QPoint(10, 10);
    info.canCopy = true;
    Engine()->scriptContextMenu(info);
    QMenu* menu = browser_->ContextMenu();
    ASSERT_TRUE(menu->isVisible());
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 9);
    const QStringList captions = {QStringLiteral("Open in New Tab"),
                                  QString(),
                                  "&Back",
                                  "&Forward",
                                  QString(),
                                  "Cu&t",
                                  "&Copy",
                                  "&Paste",
                                  "&Print..."};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(items[i]->isSeparator(), captions[i].isEmpty()) << i;
        if (!captions[i].isEmpty()) {
            EXPECT_EQ(items[i]->text(), captions[i]) << i;
        }
    }
    EXPECT_EQ(items[5]->statusTip(),
              QStringLiteral("Removes the selection and puts it on the clipboard"));
    EXPECT_FALSE(items[0]->isEnabled());  // Not on a link.
    EXPECT_TRUE(items[2]->isEnabled());   // Back.
    EXPECT_FALSE(items[3]->isEnabled());  // Forward.
    EXPECT_FALSE(items[5]->isEnabled());  // Cut.
    EXPECT_TRUE(items[6]->isEnabled());   // Copy.
    EXPECT_FALSE(items[7]->isEnabled());  // Paste.
    EXPECT_TRUE(items[8]->isEnabled());   // Print: there is a document.
    menu->hide();

    info.linkUrl = Page(9);
    info.canPaste = true;
    Engine()->scriptContextMenu(info);
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_TRUE(items[7]->isEnabled());
    items[0]->trigger();
    EXPECT_EQ(Engine()->contextLinkOpenCount(), 1);
    // The request is used up: a second click does nothing.
    items[0]->trigger();
    items[6]->trigger();
    EXPECT_EQ(Engine()->contextLinkOpenCount(), 1);
    EXPECT_TRUE(Engine()->editCommands().isEmpty());
    menu->hide();

    Engine()->scriptContextMenu(info);
    items[6]->trigger();
    EXPECT_EQ(Engine()->editCommands(), QList<platform::EditCommand>{platform::EditCommand::Copy});
    menu->hide();
    Engine()->scriptContextMenu(info);
    items[2]->trigger();
    EXPECT_EQ(browser_->CurrentURL(), Page(1));
    menu->hide();
}

TEST_F(KeeperBrowserTest, ContextMenuWithoutDocumentDisablesPrint) {
    platform::ContextMenuInfo info;
    Engine()->scriptContextMenu(info);
    QMenu* menu = browser_->ContextMenu();
    EXPECT_FALSE(menu->actions().at(8)->isEnabled());
    EXPECT_FALSE(menu->actions().at(2)->isEnabled());
    menu->hide();
}

TEST_F(KeeperBrowserTest, ExternalCallsAreRaisedAgain) {
    platform::BrowserEngine::setExternalCallPolicy([](const QUrl&) { return true; });
    browser_->NavigateTo(QStringLiteral("http://dms.test/"));
    QSignalSpy external(browser_, &TKeeperBrowser::OnNextNewExternal);
    QSignalSpy popup(browser_, &TKeeperBrowser::OnNextNewPopup);
    QSignalSpy on(browser_, &TKeeperBrowser::OnUserLoggedOn);
    QSignalSpy off(browser_, &TKeeperBrowser::OnUserLoggedOff);
    Engine()->scriptExternalCall(QStringLiteral("NextNewPopup"));
    Engine()->scriptExternalCall(QStringLiteral("nextnewexternal"));
    Engine()->scriptExternalCall(QStringLiteral("USERLOGGEDON"));
    Engine()->scriptExternalCall(QStringLiteral("userloggedoff"));
    Engine()->scriptExternalCall(QStringLiteral("somethingelse"));
    platform::BrowserEngine::setExternalCallPolicy({});
    EXPECT_EQ(external.size(), 1);
    EXPECT_EQ(popup.size(), 1);
    EXPECT_EQ(on.size(), 1);
    EXPECT_EQ(off.size(), 1);
}

TEST_F(KeeperBrowserTest, ScriptErrorsAreShownUnlessSuppressed) {
    ScriptErrorReporter reporter(0);
    ScriptErrorReporter::SetShared(&reporter);
    browser_->NavigateTo(Page(1));
    TKeeperBrowser::SetSuppressScriptErrors(true);
    Engine()->scriptScriptError(QStringLiteral("x is not defined"), 3, Page(1));
    EXPECT_EQ(reporter.Box(), nullptr);

    TKeeperBrowser::SetSuppressScriptErrors(false);
    Engine()->scriptScriptError(QStringLiteral("x is not defined"), 3, Page(1));
    QMessageBox* box = reporter.Box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(FindTopLevel<QMessageBox>(QStringLiteral("ScriptErrorBox")), box);
    EXPECT_FALSE(box->isModal());
    EXPECT_TRUE(box->informativeText().contains(QStringLiteral("x is not defined")));
    EXPECT_TRUE(box->informativeText().contains(QStringLiteral(":3")));
    box->close();
    ScriptErrorReporter::SetShared(nullptr);
}

TEST(ScriptErrorReporter, OneBoxAtATimeAndNotTooOften) {
    QWidget parent;
    {
        ScriptErrorReporter reporter(0);
        EXPECT_TRUE(reporter.Report(&parent, QStringLiteral("first"), 1, QStringLiteral("a.js")));
        // More errors while it is open make no more boxes.
        EXPECT_FALSE(reporter.Report(&parent, QStringLiteral("second"), 2, QStringLiteral("a.js")));
        ASSERT_NE(reporter.Box(), nullptr);
        EXPECT_TRUE(reporter.Box()->informativeText().contains(QStringLiteral("first")));
        reporter.Box()->close();
        EXPECT_EQ(reporter.Box(), nullptr);
        EXPECT_TRUE(reporter.Report(&parent, QStringLiteral("third"), 3, QStringLiteral("a.js")));
        EXPECT_TRUE(reporter.Box()->informativeText().contains(QStringLiteral("third")));
    }
    ScriptErrorReporter slow(60 * 60 * 1000);
    EXPECT_TRUE(slow.Report(&parent, QStringLiteral("first"), 1, QString()));
    slow.Box()->close();
    // Closed, but shown too recently for another.
    EXPECT_FALSE(slow.Report(&parent, QStringLiteral("again"), 1, QString()));
    EXPECT_EQ(slow.Box(), nullptr);
}

TEST_F(KeeperBrowserTest, BorderAndScrollBars) {
    EXPECT_EQ(browser_->frameShadow(), QFrame::Sunken);
    EXPECT_NE(browser_->frameShape(), QFrame::NoFrame);
    TKeeperBrowser::SetUseFlatBrowserBorder(true);
    TKeeperBrowser flat(window_.get());
    EXPECT_EQ(flat.frameShape(), QFrame::NoFrame);
    // An existing browser takes the switch with its next page.
    browser_->NavigateTo(Page(1));
    EXPECT_EQ(browser_->frameShape(), QFrame::NoFrame);

    EXPECT_TRUE(Engine()->scrollBarsVisible());
    browser_->SetNoScroll(true);
    EXPECT_TRUE(browser_->NoScroll());
    EXPECT_FALSE(Engine()->scrollBarsVisible());
}

TEST_F(KeeperBrowserTest, PageKeysReachThePageAndProgramShortcutsStillWork) {
    QMainWindow main;
    main.setCentralWidget(window_.release());
    struct Shortcut {
        QKeySequence keys;
        int triggered = 0;
    };
    const QKeySequence sequences[] = {
        QKeySequence(Qt::Key_Left),           QKeySequence(Qt::Key_Backspace),
        QKeySequence(Qt::CTRL | Qt::Key_T),   QKeySequence(Qt::Key_Up),
        QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::Key_PageDown)};
    std::vector<int> counts(std::size(sequences), 0);
    for (size_t i = 0; i < std::size(sequences); ++i) {
        auto* action = new QAction(&main);
        action->setShortcut(sequences[i]);
        QObject::connect(action, &QAction::triggered, [&counts, i] { ++counts[i]; });
        main.addAction(action);
    }
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    browser_->NavigateTo(Page(1));
    QWidget* page = Engine()->widget();
    page->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->hasFocus(); }));

    platform::FocusState body;
    body.known = true;
    body.tag = QStringLiteral("BODY");
    Engine()->setFocusState(body);

    QTest::keyClick(page, Qt::Key_Left);
    QTest::keyClick(page, Qt::Key_PageDown);
    QTest::keyClick(page, Qt::Key_Up);
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(counts[5], 0);
    EXPECT_EQ(counts[3], 0);
    // Program shortcuts work while the page has the focus.
    QTest::keyClick(page, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(counts[2], 1);
    QTest::keyClick(page, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(counts[4], 1);
    // The keypad's arrows are offered to the program.
    QTest::keyClick(page, Qt::Key_Up, Qt::KeypadModifier);
    EXPECT_EQ(counts[3], 1);
    // Backspace outside a field is the program's; in a field it is the page's.
    QTest::keyClick(page, Qt::Key_Backspace);
    EXPECT_EQ(counts[1], 1);
    platform::FocusState input = body;
    input.tag = QStringLiteral("INPUT");
    Engine()->setFocusState(input);
    QTest::keyClick(page, Qt::Key_Backspace);
    EXPECT_EQ(counts[1], 1);
    // In a text field the arrow keys are offered to the program first.
    QTest::keyClick(page, Qt::Key_Up);
    EXPECT_EQ(counts[3], 2);
    platform::FocusState editable = body;
    editable.tag = QStringLiteral("DIV");
    editable.editable = true;
    Engine()->setFocusState(editable);
    QTest::keyClick(page, Qt::Key_Backspace);
    EXPECT_EQ(counts[1], 1);
}

TEST_F(KeeperBrowserTest, TabMovesFromProgramControlsToThePage) {
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    field_->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field_->hasFocus(); }));
    QTest::keyClick(field_, Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Engine()->hasFocus(); }));
    EXPECT_TRUE(browser_->hasFocus() || Engine()->widget()->hasFocus());
}

TEST_F(KeeperBrowserTest, CommandsWithoutDocumentDoNothing) {
    browser_->SelectAll();
    browser_->Copy();
    browser_->Cut();
    browser_->Paste();
    browser_->Print(false);
    browser_->ViewSource();
    browser_->SetTextSize(4);
    browser_->FindInPage();
    browser_->ShowProperties();
    EXPECT_TRUE(Engine()->editCommands().isEmpty());
    EXPECT_EQ(Engine()->printCount(), 0);
    EXPECT_EQ(Engine()->viewSourceCount(), 0);
    EXPECT_EQ(browser_->GetTextSize(), 2);
    EXPECT_EQ(FindTopLevel<FindDialog>(), nullptr);
    EXPECT_EQ(FindTopLevel<PagePropertiesDialog>(), nullptr);
    EXPECT_TRUE(browser_->CreateDesktopShortcut().isEmpty());
    EXPECT_EQ(browser_->AddToFavorites(QDir::tempPath()), nullptr);
    EXPECT_FALSE(browser_->ActiveDocument().has_value());
}

TEST_F(KeeperBrowserTest, EditCommandsGoToThePageWithTheFocus) {
    window_->show();
    browser_->NavigateTo(Page(1));
    field_->setFocus();
    browser_->SelectAll();
    browser_->Copy();
    browser_->Cut();
    browser_->Paste();
    using platform::EditCommand;
    EXPECT_EQ(Engine()->editCommands(),
              (QList<EditCommand>{EditCommand::SelectAll, EditCommand::Copy, EditCommand::Cut,
                                  EditCommand::Paste}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Engine()->widget()->hasFocus(); }));
}

TEST_F(KeeperBrowserTest, TextSizeOutsideTheScaleLeavesTheSizeAsItIs) {
    browser_->NavigateTo(Page(1));
    struct Case {
        int set, get;
    };
    const Case cases[] = {{4, 4}, {0, 0}, {3, 3}, {9, 3}, {-2, 3}, {5, 3}, {1, 1}};
    for (const Case& c : cases) {
        browser_->SetTextSize(c.set);
        EXPECT_EQ(browser_->GetTextSize(), c.get) << c.set;
    }
}

TEST_F(KeeperBrowserTest, RefreshCommands) {
    browser_->NavigateTo(Page(1));
    browser_->RefreshPage();
    EXPECT_EQ(Engine()->refreshCount(), 1);
    EXPECT_EQ(Engine()->lastRefreshLevel(), 0);
    browser_->RefreshCompletely();
    EXPECT_EQ(Engine()->refreshCount(), 2);
    EXPECT_EQ(Engine()->lastRefreshLevel(), 3);
}

TEST_F(KeeperBrowserTest, NavigateToStopsARunningLoadFirst) {
    Engine()->setAutoLoad(false);
    browser_->NavigateTo(Page(1));
    EXPECT_EQ(Engine()->stopCount(), 0);
    // A navigation still loading when the next one is asked for.
    QObject::connect(browser_, &TKeeperBrowser::OnNavigateComplete2Wrapper, browser_,
                     [this](platform::FrameId, const QString& url) {
                         if (url == Page(2)) browser_->NavigateTo(Page(3));
                     });
    Engine()->scriptNavigate(Page(2));
    EXPECT_EQ(Engine()->stopCount(), 1);
    EXPECT_EQ(Engine()->navigateCalls(), (QStringList{Page(1), Page(3)}));
}

TEST_F(KeeperBrowserTest, SaveWithBaseHrefWritesTheBaseLineThenThePage) {
    Engine()->setPageTitle(QStringLiteral("http://dms.test/dir/report.asp"),
                           QStringLiteral("Report: 2004/05"));
    browser_->NavigateTo(QStringLiteral("http://dms.test/dir/report.asp"));
    Engine()->setPageHtml(QStringLiteral("<html><body>Parts</body></html>"));
    EXPECT_EQ(browser_->BaseHref(), QStringLiteral("http://dms.test/dir/"));
    QString path = QStringLiteral("unset");
    bool called = false;
    browser_->SaveWithBaseHref([&](const QString& saved) {
        path = saved;
        called = true;
    });
    EXPECT_FALSE(called);  // The page arrives later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return called; }));
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Report  2004 05.htm"));
    EXPECT_EQ(testsupport::ReadFile(path), QByteArray("<BASE HREF=\"http://dms.test/dir/\">\n"
                                                      "<html><body>Parts</body></html>\n"));
    const QFileInfo folder(QFileInfo(path).absolutePath());
    EXPECT_EQ(folder.permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    EXPECT_NE(folder.absoluteFilePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    QDir(folder.absoluteFilePath()).removeRecursively();
}

TEST_F(KeeperBrowserTest, SaveWithBaseHrefReportsFailure) {
    browser_->NavigateTo(Page(1));
    QString path = QStringLiteral("unset");
    bool called = false;
    const QByteArray previous = qgetenv("TMPDIR");
    // A temporary "folder" that is a file: no folder can be made in it.
    QTemporaryDir parent;
    const QString notAFolder = parent.filePath(QStringLiteral("file"));
    QFile(notAFolder).open(QIODevice::WriteOnly);
    qputenv("TMPDIR", notAFolder.toUtf8());
    browser_->SaveWithBaseHref([&](const QString& saved) {
        path = saved;
        called = true;
    });
    qputenv("TMPDIR", previous);
    ASSERT_TRUE(QTest::qWaitFor([&] { return called; }));
    EXPECT_TRUE(path.isEmpty());
    QMessageBox* box = FindTopLevel<QMessageBox>(QStringLiteral("BrowserErrorBox"));
    ASSERT_NE(box, nullptr);
    box->close();
}

TEST_F(KeeperBrowserTest, SaveWithoutDocumentGivesNothing) {
    QString withBase = QStringLiteral("unset");
    QString temp = QStringLiteral("unset");
    bool saved = true;
    int answers = 0;
    browser_->SaveWithBaseHref([&](const QString& path) { withBase = path, ++answers; });
    browser_->SaveToTempFile([&](const QString& path) { temp = path, ++answers; });
    browser_->SaveDocument(QDir::temp().filePath(QStringLiteral("never.htm")),
                           [&](bool ok) { saved = ok, ++answers; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 3; }));
    EXPECT_TRUE(withBase.isEmpty());
    EXPECT_TRUE(temp.isEmpty());
    EXPECT_FALSE(saved);
    EXPECT_EQ(FindTopLevel<QMessageBox>(QStringLiteral("BrowserErrorBox")), nullptr);
}

TEST_F(KeeperBrowserTest, SaveToTempFileAndSaveDocument) {
    browser_->NavigateTo(Page(1));
    Engine()->setPageHtml(QStringLiteral("<p>Q&amp;A</p>"));
    QString path;
    bool called = false;
    browser_->SaveToTempFile([&](const QString& saved) {
        path = saved;
        called = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return called; }));
    EXPECT_TRUE(path.endsWith(QLatin1String(".htm")));
    EXPECT_EQ(testsupport::ReadFile(path), QByteArray("<p>Q&amp;A</p>"));
    QDir(QFileInfo(path).absolutePath()).removeRecursively();

    QTemporaryDir dir;
    std::optional<bool> ok;
    browser_->SaveDocument(dir.filePath(QStringLiteral("missing/page.htm")),
                           [&](bool result) { ok = result; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ok.has_value(); }));
    EXPECT_FALSE(*ok);
}

TEST_F(KeeperBrowserTest, WriteHtmlReplacesTheDocument) {
    browser_->NavigateTo(Page(1));
    browser_->WriteHtml(QStringLiteral("<b>blank</b>"));
    EXPECT_EQ(browser_->CurrentURL(), Page(1));
    QString html;
    Engine()->toHtml([&](const QString& text) { html = text; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !html.isEmpty(); }));
    EXPECT_EQ(html, QStringLiteral("<b>blank</b>"));
}

// The favorites folder is the tree's one top item (its neighbours are not shown): chosen at
// first, and chosen again by a click after a subfolder was.
TEST_F(KeeperBrowserTest, AddToFavoritesTakesTheFavoritesFolderItselfAgainAfterASubfolder) {
    QTemporaryDir base;
    const QString favorites = base.filePath(QStringLiteral("Favorites"));
    const QString links = favorites + QStringLiteral("/Links");
    ASSERT_TRUE(QDir().mkpath(links));
    ASSERT_TRUE(QDir().mkpath(base.filePath(QStringLiteral("Other"))));
    browser_->NavigateTo(Page(1));
    AddFavoriteDialog* dialog = browser_->AddToFavorites(favorites);
    ASSERT_NE(dialog, nullptr);
    auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("tvFolders"));
    ASSERT_NE(tree, nullptr);
    const auto shownRow = [tree](const QModelIndex& parent, const QString& text) {
        for (int row = 0; row < tree->model()->rowCount(parent); ++row) {
            const QModelIndex index = tree->model()->index(row, 0, parent);
            if (index.data().toString() == text && tree->visualRect(index).isValid()) return index;
        }
        return QModelIndex();
    };
    QModelIndex top, sub;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        top = shownRow(tree->rootIndex(), QStringLiteral("Favorites"));
        sub = top.isValid() ? shownRow(top, QStringLiteral("Links")) : QModelIndex();
        return sub.isValid();
    }));
    EXPECT_EQ(tree->model()->rowCount(tree->rootIndex()), 1);
    EXPECT_EQ(dialog->SelectedFolder(), favorites);

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(sub).center());
    EXPECT_EQ(dialog->SelectedFolder(), links);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(top).center());
    EXPECT_EQ(dialog->SelectedFolder(), favorites);
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    EXPECT_FALSE(dialog->WrittenPath().isEmpty());
    EXPECT_EQ(QFileInfo(dialog->WrittenPath()).absolutePath(), favorites);
}

TEST_F(KeeperBrowserTest, AddToFavoritesWritesAShortcutInTheChosenFolder) {
    QTemporaryDir favorites;
    Engine()->setPageTitle(Page(1), QStringLiteral("a/b:c"));
    browser_->NavigateTo(Page(1));
    EXPECT_EQ(browser_->AddToFavorites(favorites.filePath(QStringLiteral("missing"))), nullptr);

    AddFavoriteDialog* dialog = browser_->AddToFavorites(favorites.path());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Name(), QStringLiteral("abc"));
    EXPECT_EQ(dialog->SelectedFolder(), QDir::cleanPath(favorites.path()));
    const QString sub = dialog->CreateFolder(QStringLiteral("Parts"));
    ASSERT_EQ(sub, QDir(favorites.path()).filePath(QStringLiteral("Parts")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->SelectFolder(sub); }));
    dialog->accept();
    const QString written = QDir(sub).filePath(QStringLiteral("abc.url"));
    EXPECT_EQ(testsupport::ReadFile(written),
              QByteArray("[InternetShortcut]\r\nURL=") + Page(1).toUtf8() + QByteArray("\r\n"));

    // The same name again keeps the first favorite.
    dialog = browser_->AddToFavorites(favorites.path());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->SelectFolder(sub); }));
    QSignalSpy accepted(dialog, &QDialog::accepted);
    dialog->accept();
    EXPECT_EQ(accepted.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(QDir(sub).filePath(QStringLiteral("abc (2).url"))));
    EXPECT_TRUE(QFileInfo::exists(written));

    // A typed name is cleaned too, into a file that shows; an empty one cannot be confirmed.
    dialog = browser_->AddToFavorites(favorites.path());
    ASSERT_NE(dialog, nullptr);
    dialog->SetName(QStringLiteral("../x"));
    dialog->accept();
    EXPECT_TRUE(QFileInfo::exists(QDir(favorites.path()).filePath(QStringLiteral("x.url"))));
    dialog = browser_->AddToFavorites(favorites.path());
    ASSERT_NE(dialog, nullptr);
    dialog->SetName(QStringLiteral("/:"));
    QSignalSpy rejected(dialog, &QDialog::accepted);
    dialog->accept();
    EXPECT_EQ(rejected.size(), 0);
    EXPECT_TRUE(dialog->isVisible());
    dialog->reject();
}

TEST_F(KeeperBrowserTest, FindDialogSaysWhenNothingIsFound) {
    browser_->NavigateTo(Page(1));
    browser_->FindInPage();
    auto* dialog = FindTopLevel<FindDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isModal());
    auto* text = dialog->findChild<QLineEdit*>(QStringLiteral("edtFind"));
    ASSERT_NE(text, nullptr);
    text->setText(QStringLiteral("gasket"));
    QSignalSpy answers(dialog, &FindDialog::SearchAnswered);
    dialog->FindNext();
    ASSERT_TRUE(answers.wait(5000) || answers.size() == 1);
    EXPECT_TRUE(answers.first().at(0).toBool());
    EXPECT_TRUE(dialog->ResultText().isEmpty());

    Engine()->setFindMatches(false);
    dialog->FindNext();
    ASSERT_TRUE(answers.wait(5000) || answers.size() == 2);
    EXPECT_FALSE(answers.at(1).at(0).toBool());
    EXPECT_EQ(dialog->ResultText(), QStringLiteral("The text was not found."));
    EXPECT_EQ(Engine()->findRequests(), (QStringList{"gasket", "gasket"}));
    // Asking again shows the same dialog.
    browser_->FindInPage();
    EXPECT_EQ(FindTopLevel<FindDialog>(), dialog);
}

TEST_F(KeeperBrowserTest, PropertiesShowTitleAddressTypeAndSecurity) {
    Engine()->setPageTitle(QStringLiteral("https://dms.test/parts/"), QStringLiteral("Parts"));
    browser_->NavigateTo(QStringLiteral("https://dms.test/parts/"));
    browser_->ShowProperties();
    auto* dialog = FindTopLevel<PagePropertiesDialog>();
    ASSERT_NE(dialog, nullptr);
    const auto field = [dialog](const char* name) {
        auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<missing>");
    };
    EXPECT_EQ(field("lblTitle"), QStringLiteral("Parts"));
    EXPECT_EQ(field("lblAddress"), QStringLiteral("https://dms.test/parts/"));
    EXPECT_FALSE(field("lblType").isEmpty());
    EXPECT_EQ(field("lblSecurity"), QStringLiteral("128 Bit"));
    dialog->close();
}

TEST_F(KeeperBrowserTest, PrintViewSourceAndEngineOptions) {
    browser_->NavigateTo(Page(1));
    browser_->Print(false);
    EXPECT_EQ(Engine()->printCount(), 1);
    browser_->ViewSource();
    EXPECT_EQ(Engine()->viewSourceCount(), 1);

    EXPECT_FALSE(TKeeperBrowser::HasEngineOptions());
    browser_->ShowEngineOptions();  // No dialog on this platform yet: nothing happens.
    int shown = 0;
    TKeeperBrowser::SetEngineOptionsHandler([&shown](QWidget*) { ++shown; });
    EXPECT_TRUE(TKeeperBrowser::HasEngineOptions());
    browser_->ShowEngineOptions();
    EXPECT_EQ(shown, 1);
}

TEST_F(KeeperBrowserTest, PrintWithPromptShowsThePrintDialogFirst) {
    browser_->NavigateTo(Page(1));
    browser_->Print(true);
    auto* dialog = FindTopLevel<QPrintDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Engine()->printCount(), 0);
    dialog->reject();
    EXPECT_EQ(Engine()->printCount(), 0);
}

TEST_F(KeeperBrowserTest, DesktopShortcutGoesToTheDesktopFolder) {
    Engine()->setPageTitle(Page(1), QStringLiteral("Parts list"));
    browser_->NavigateTo(Page(1));
    const QString path = browser_->CreateDesktopShortcut();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(QFileInfo(path).absolutePath(),
              QFileInfo(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation))
                  .absoluteFilePath());
    EXPECT_TRUE(testsupport::ReadFile(path).contains("URL=" + Page(1).toUtf8()));
    QFile::remove(path);
}

TEST_F(KeeperBrowserTest, ActiveDocumentAndWindowHandle) {
    browser_->NavigateTo(Page(1));
    platform::FocusState state;
    state.known = true;
    state.tag = QStringLiteral("TEXTAREA");
    Engine()->setFocusState(state);
    ASSERT_TRUE(browser_->ActiveDocument().has_value());
    EXPECT_EQ(browser_->ActiveDocument()->tag, QStringLiteral("TEXTAREA"));
    window_->show();
    EXPECT_NE(browser_->WindowHandle(), WId(0));
}

}  // namespace

namespace {

TEST(KeeperBrowserLifetime, DestroyingTheBrowserFreesItsEngine) {
    platform::ScopedEngineCreator creator(
        [](QObject* parent) { return new ScriptedBrowser(parent); });
    QWidget owner;
    auto* browser = new TKeeperBrowser(&owner);
    QPointer<platform::BrowserEngine> engine = browser->Engine();
    QPointer<QWidget> view = engine->widget();
    browser->NavigateTo(QStringLiteral("http://dms.test/"));
    delete browser;
    EXPECT_TRUE(engine.isNull());
    EXPECT_TRUE(view.isNull());
}

}  // namespace
