// The page browser's commands on a document: saving, favorites, find, properties, printing and
// the desktop shortcut.

#include "keeper_browser_fixture.h"

using namespace keeperbrowsertest;

namespace {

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
    // The file is named after the page title. The colon and the slash each turn into a space, and
    // the space already behind the colon stays, hence two spaces after "Report" and one between
    // 2004 and 05.
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Report  2004 05.htm"));
    // The base line ends with a line feed and another one follows the page, although the engine's
    // text has none. SaveToTempFile adds neither.
    EXPECT_EQ(testsupport::ReadFile(path), QByteArray("<BASE HREF=\"http://dms.test/dir/\">\n"
                                                      "<html><body>Parts</body></html>\n"));
    const QFileInfo folder(QFileInfo(path).absolutePath());
    // Masks out the read bits of group and others and expects nothing to be left: the saved page
    // may hold data of the signed-in user, and the temp folder is shared. The owner's bits are not
    // compared.
    EXPECT_EQ(folder.permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    // The file lies in a folder of its own and not directly in the temp folder. The cleanup below
    // relies on this, as it deletes the file's folder with everything in it.
    EXPECT_NE(folder.absoluteFilePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    QDir(folder.absoluteFilePath()).removeRecursively();
}

TEST_F(KeeperBrowserTest, SaveWithBaseHrefReportsFailure) {
    browser_->NavigateTo(Page(1));
    // Starts with a text that is not empty, so the check for an empty path below passes only when
    // the callback has really delivered one.
    QString path = QStringLiteral("unset");
    bool called = false;
    const QByteArray previous = qgetenv("TMPDIR");
    // A temporary "folder" that is a file: no folder can be made in it.
    QTemporaryDir parent;
    const QString notAFolder = parent.filePath(QStringLiteral("file"));
    QFile(notAFolder).open(QIODevice::WriteOnly);
    // On Unix, Qt takes its temp folder from TMPDIR at the time it is asked, so the change works
    // inside the running process.
    qputenv("TMPDIR", notAFolder.toUtf8());
    browser_->SaveWithBaseHref([&](const QString& saved) {
        path = saved;
        called = true;
    });
    // Put back before the wait, so that nothing else runs with the broken setting. The test
    // therefore counts on the folder being tried within the call itself; if that moved to the
    // moment the page arrives, the save would succeed here.
    qputenv("TMPDIR", previous);
    ASSERT_TRUE(QTest::qWaitFor([&] { return called; }));
    // A failed save still answers, with an empty path, and tells the user in a box as well. A
    // caller must test the path before using it.
    EXPECT_TRUE(path.isEmpty());
    QMessageBox* box = FindTopLevel<QMessageBox>(QStringLiteral("BrowserErrorBox"));
    ASSERT_NE(box, nullptr);
    box->close();
}

// With no page loaded, each of the three saves still calls back, with an empty path or false, so a
// caller waiting for the answer is not left hanging. Unlike a failed write, this shows no error
// box.
TEST_F(KeeperBrowserTest, SaveWithoutDocumentGivesNothing) {
    QString withBase = QStringLiteral("unset");
    QString temp = QStringLiteral("unset");
    bool saved = true;
    // Counts the answers instead of expecting them in some order. The start values above are the
    // opposite of the expected ones, so an answer that left its variable alone would be noticed.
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
    // The bytes are the engine's HTML as it stands: the entity stays escaped, and there is no base
    // line and no added line feed.
    EXPECT_EQ(testsupport::ReadFile(path), QByteArray("<p>Q&amp;A</p>"));
    QDir(QFileInfo(path).absolutePath()).removeRecursively();

    QTemporaryDir dir;
    // Empty until the callback runs, which keeps "not answered yet" apart from the answer false.
    std::optional<bool> ok;
    // The folder "missing" does not exist and SaveDocument does not make it, so the write fails
    // and the callback gets false.
    browser_->SaveDocument(dir.filePath(QStringLiteral("missing/page.htm")),
                           [&](bool result) { ok = result; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ok.has_value(); }));
    EXPECT_FALSE(*ok);
}

TEST_F(KeeperBrowserTest, WriteHtmlReplacesTheDocument) {
    browser_->NavigateTo(Page(1));
    browser_->WriteHtml(QStringLiteral("<b>blank</b>"));
    // Only the content is replaced. The address stays that of the page loaded before, so commands
    // that use the address still refer to it.
    EXPECT_EQ(browser_->CurrentURL(), Page(1));
    QString html;
    // The engine hands its HTML to a callback that may run later, hence the wait. It ends on the
    // first text that is not empty, so this pattern would time out on an empty document.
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
    // A neighbour of the favorites folder. Without it, the check for a single top row would prove
    // nothing, since there would be nothing to leave out.
    ASSERT_TRUE(QDir().mkpath(base.filePath(QStringLiteral("Other"))));
    browser_->NavigateTo(Page(1));
    AddFavoriteDialog* dialog = browser_->AddToFavorites(favorites);
    ASSERT_NE(dialog, nullptr);
    auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("tvFolders"));
    ASSERT_NE(tree, nullptr);
    // Finds a row by its text, but only if the tree really displays it: visualRect is invalid for
    // a row under a collapsed parent. The clicks below need such a rectangle to aim at.
    const auto shownRow = [tree](const QModelIndex& parent, const QString& text) {
        for (int row = 0; row < tree->model()->rowCount(parent); ++row) {
            const QModelIndex index = tree->model()->index(row, 0, parent);
            if (index.data().toString() == text && tree->visualRect(index).isValid()) return index;
        }
        return QModelIndex();
    };
    QModelIndex top, sub;
    // Rows may turn up some time after the dialog opens, so both are looked up afresh on each
    // pass. That "Links" is displayed also shows that the top folder is expanded from the start.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        top = shownRow(tree->rootIndex(), QStringLiteral("Favorites"));
        // An invalid parent index stands for the model's root, so the subfolder is looked up only
        // once its parent has been found.
        sub = top.isValid() ? shownRow(top, QStringLiteral("Links")) : QModelIndex();
        return sub.isValid();
    }));
    EXPECT_EQ(tree->model()->rowCount(tree->rootIndex()), 1);
    EXPECT_EQ(dialog->SelectedFolder(), favorites);

    // Item rectangles are in viewport coordinates, so the click must go to the viewport and not to
    // the tree itself.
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
    // In a favorite's name the forbidden characters are dropped, not replaced by spaces as in a
    // saved page's file name: "a/b:c" becomes "abc".
    Engine()->setPageTitle(Page(1), QStringLiteral("a/b:c"));
    browser_->NavigateTo(Page(1));
    // A favorites folder that does not exist gives no dialog, so callers must be ready for null.
    EXPECT_EQ(browser_->AddToFavorites(favorites.filePath(QStringLiteral("missing"))), nullptr);

    AddFavoriteDialog* dialog = browser_->AddToFavorites(favorites.path());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Name(), QStringLiteral("abc"));
    EXPECT_EQ(dialog->SelectedFolder(), QDir::cleanPath(favorites.path()));
    const QString sub = dialog->CreateFolder(QStringLiteral("Parts"));
    ASSERT_EQ(sub, QDir(favorites.path()).filePath(QStringLiteral("Parts")));
    // The folder was made a moment ago and the dialog may not list it yet. SelectFolder returns
    // false until it can select it, so it is asked again until it succeeds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->SelectFolder(sub); }));
    dialog->accept();
    const QString written = QDir(sub).filePath(QStringLiteral("abc.url"));
    // The file is an internet shortcut with CR LF line ends, also on platforms that end lines with
    // LF alone. The comparison covers the whole file, so an extra key would fail it.
    EXPECT_EQ(testsupport::ReadFile(written),
              QByteArray("[InternetShortcut]\r\nURL=") + Page(1).toUtf8() + QByteArray("\r\n"));

    // The same name again keeps the first favorite.
    dialog = browser_->AddToFavorites(favorites.path());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->SelectFolder(sub); }));
    QSignalSpy accepted(dialog, &QDialog::accepted);
    dialog->accept();
    EXPECT_EQ(accepted.size(), 1);
    // A taken name gets a number before the extension: "abc.url" exists, so the second favorite
    // becomes "abc (2).url".
    EXPECT_TRUE(QFileInfo::exists(QDir(sub).filePath(QStringLiteral("abc (2).url"))));
    EXPECT_TRUE(QFileInfo::exists(written));

    // A typed name is cleaned too, into a file that shows; an empty one cannot be confirmed.
    dialog = browser_->AddToFavorites(favorites.path());
    ASSERT_NE(dialog, nullptr);
    // Without the slash and the leading dots, "../x" is just "x". The favorite thus stays inside
    // the selected folder, and its name does not begin with a dot, which would hide it on Unix.
    dialog->SetName(QStringLiteral("../x"));
    dialog->accept();
    EXPECT_TRUE(QFileInfo::exists(QDir(favorites.path()).filePath(QStringLiteral("x.url"))));
    dialog = browser_->AddToFavorites(favorites.path());
    ASSERT_NE(dialog, nullptr);
    // Both characters are dropped, which leaves an empty name. accept() then returns with the
    // dialog still open and writes nothing.
    dialog->SetName(QStringLiteral("/:"));
    // Despite its name, this spy listens to accepted, which must not be emitted here.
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
    // wait() sees only signals that arrive after it starts. If the answer was given within
    // FindNext, wait() runs out its 5 seconds and returns false, and the count then shows that the
    // answer is there.
    ASSERT_TRUE(answers.wait(5000) || answers.size() == 1);
    EXPECT_TRUE(answers.first().at(0).toBool());
    EXPECT_TRUE(dialog->ResultText().isEmpty());

    // From here on the engine reports no match. The same text is searched again, so the message
    // comes from the engine's answer and not from a changed input.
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
    // Returns a marker for a label that does not exist, so a renamed label shows up as a readable
    // mismatch instead of a crash on a null pointer.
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

    // The handler is static and thus shared by all browsers in the process. This check holds
    // because the fixture's destructor clears the handler after each test.
    EXPECT_FALSE(TKeeperBrowser::HasEngineOptions());
    browser_->ShowEngineOptions();  // No dialog on this platform yet: nothing happens.
    int shown = 0;
    // The handler refers to a local variable and stays set when the test body ends. The fixture's
    // destructor drops it before another test can call it.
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
    // Print(true) returns while the dialog is still open, so nothing has been printed yet.
    // Rejecting the dialog must leave the count at 0, too.
    EXPECT_EQ(Engine()->printCount(), 0);
    dialog->reject();
    EXPECT_EQ(Engine()->printCount(), 0);
}

TEST_F(KeeperBrowserTest, DesktopShortcutGoesToTheDesktopFolder) {
    Engine()->setPageTitle(Page(1), QStringLiteral("Parts list"));
    browser_->NavigateTo(Page(1));
    const QString path = browser_->CreateDesktopShortcut();
    ASSERT_FALSE(path.isEmpty());
    // The shortcut goes to whatever folder Qt names as the desktop, not to one made for this test,
    // so the file has to be removed at the end.
    EXPECT_EQ(QFileInfo(path).absolutePath(),
              QFileInfo(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation))
                  .absoluteFilePath());
    // Looks only for the address and leaves the rest of the file's format open.
    EXPECT_TRUE(testsupport::ReadFile(path).contains("URL=" + Page(1).toUtf8()));
    QFile::remove(path);
}

TEST_F(KeeperBrowserTest, ActiveDocumentAndWindowHandle) {
    browser_->NavigateTo(Page(1));
    platform::FocusState state;
    state.known = true;
    state.tag = QStringLiteral("TEXTAREA");
    // ActiveDocument passes on the engine's record of the focused element. It has a value only
    // once a page is loaded, hence the navigation first.
    Engine()->setFocusState(state);
    ASSERT_TRUE(browser_->ActiveDocument().has_value());
    EXPECT_EQ(browser_->ActiveDocument()->tag, QStringLiteral("TEXTAREA"));
    window_->show();
    EXPECT_NE(browser_->WindowHandle(), WId(0));
}

}  // namespace
