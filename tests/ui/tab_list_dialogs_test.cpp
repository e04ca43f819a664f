/*
 * Runs the modal tab dialogs by hand-made pages and checks what they show and what they hand back.
 * The usual path is to build a dialog over the fixture's shown window, register an answer with
 * WhenModal, and then call exec(), which blocks while the answer works the widgets and closes the
 * dialog. The results are read from the dialog after it has closed. Pages are plain QObjects kept
 * by the fixture, so results are compared by object identity, not by name. A table of filter
 * strings is checked as well, without a window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>

#include "core/options.h"
#include "core/string_loader.h"
#include "platform/registry/registry_store.h"
#include "support/app_globals.h"
#include "support/modal_dialogs.h"
#include "tabs/tab_list_dialogs.h"
#include "widgets/confirm.h"

namespace {

// Every dialog these tests answer must be closed by its answer.
template <typename T>
void WhenModal(std::function<void(T*)> answer) {
    // The answer must be registered before the dialog is run, because exec() does not return to
    // the test until something has closed the dialog.
    testsupport::WhenModal<T>(std::move(answer), {.closeMs = 3000});
}

// Gives each test a visible parent window, its own settings and language texts, and a store of
// objects that stand for tabs. The dialogs are locals of the test bodies, so they are gone before
// TearDown destroys the window they were given.
class TabListDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<QMainWindow>();
        // A family and size set by hand give the font comparisons something to detect: a dialog
        // that kept another default font would no longer compare equal to the window.
        QFont font(QStringLiteral("Sans"));
        font.setPointSize(13);
        window_->setFont(font);
        window_->resize(800, 600);
        window_->show();
    }
    void TearDown() override {
        window_.reset();
        tabs_.clear();
    }

    // A page of the strip, with a stand-in object for its tab.
    TTabListLine Page(const QString& caption, const QString& sticky = QString(), bool home = false,
                      bool hidden = false) {
        // tabs_ owns the object and the line merely refers to it, so a test can make a tab vanish
        // by resetting its entry in tabs_.
        auto tab = std::make_unique<QObject>();
        tab->setObjectName(caption);
        TTabListLine line;
        line.tab = tab.get();
        line.caption = caption;
        line.stickyName = sticky;
        line.address = QStringLiteral("http://example.test/") + caption;
        line.isHomeTab = home;
        line.hidden = hidden;
        // line.tab was filled before this move, since the local pointer is null afterwards.
        tabs_.push_back(std::move(tab));
        return line;
    }
    // The index counts the Page() calls since tabs_ was last empty. It is not a line number in a
    // dialog, which differs as soon as a page is left out of the list.
    QObject* Tab(int index) const { return tabs_.at(std::size_t(index)).get(); }

    // Unwraps the guarded pointers so that lists can be compared with ==. A destroyed tab comes
    // out as a null entry and is not skipped, so a dialog that returned one would fail the
    // comparison.
    static QList<QObject*> Objects(const QVector<QPointer<QObject>>& tabs) {
        QList<QObject*> objects;
        for (const QPointer<QObject>& tab : tabs) objects.append(tab.data());
        return objects;
    }

    // A settings store and a language loader of the test's own, installed as the program's.
    testsupport::ScopedAppGlobals globals_;
    // This pointer and the loader reference below reach into globals_, which must therefore stay
    // declared before them: members are initialised in declaration order.
    TCVOptions* const options_ = &globals_.Options();
    TStringLoader& loader_ = globals_.Loader();
    std::unique_ptr<QMainWindow> window_;
    std::vector<std::unique_ptr<QObject>> tabs_;
};

// ---------------------------------------------------------------------------------------------
// Close All list

TEST_F(TabListDialogsTest, CloseAllListShowsEveryPageTickedAndClosesTheTickedOnesLastFirst) {
    // Elements of a braced list are evaluated from left to right, so Tab(0) to Tab(3) match Home,
    // Mail, Pending and News.
    const TTabListLines pages = {Page("Home", QString(), true), Page("Mail", "Inbox"),
                                 Page("Pending", QString(), false, true), Page("News")};
    TfrmCloseAll dialog(window_.get(), pages);

    WhenModal<TfrmCloseAll>([](TfrmCloseAll* d) {
        EXPECT_EQ(d->windowTitle(), "Close All");
        EXPECT_EQ(d->cmdSelectAll->text(), "Select All");
        EXPECT_EQ(d->cmdDeselectAll->text(), "Deselect All");
        EXPECT_TRUE(d->cmdOK->isDefault());
        // The home tab and the page still waiting for its first navigation are listed too;
        // a sticky name wins over the caption.
        ASSERT_EQ(d->LineCount(), 4);
        EXPECT_EQ(d->LineText(0), "Home");
        EXPECT_EQ(d->LineText(1), "Inbox");
        EXPECT_EQ(d->LineText(2), "Pending");
        EXPECT_EQ(d->LineText(3), "News");
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(d->IsTicked(i)) << i;

        // The list starts fully ticked, so Deselect All goes first. Otherwise a Select All button
        // that did nothing would pass.
        QTest::mouseClick(d->cmdDeselectAll, Qt::LeftButton);
        for (int i = 0; i < 4; ++i) EXPECT_FALSE(d->IsTicked(i)) << i;
        QTest::mouseClick(d->cmdSelectAll, Qt::LeftButton);
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(d->IsTicked(i)) << i;

        d->SetTicked(0, false);
        d->SetTicked(1, false);
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(Objects(dialog.TabsToClose()), (QList<QObject*>{Tab(3), Tab(2)}));
    EXPECT_EQ(dialog.LineCount(), 0) << "the list is emptied on OK";
}

TEST_F(TabListDialogsTest, CloseAllListUsesTheMainWindowsFontAndSitsInTheScreensCentre) {
    TfrmCloseAll dialog(window_.get(), {Page("One")});
    QRect frame;
    QRect screen;
    WhenModal<TfrmCloseAll>([&](TfrmCloseAll* d) {
        // The geometry is read while the dialog is up, as it describes the placement the user
        // sees.
        frame = d->frameGeometry();
        screen = d->screen()->availableGeometry();
        d->reject();
    });
    dialog.exec();
    EXPECT_EQ(dialog.font(), window_->font());
    // The Manhattan length is the horizontal plus the vertical distance, so 2 allows a rounding
    // error of one pixel on each axis.
    EXPECT_LE((frame.center() - screen.center()).manhattanLength(), 2);
}

TEST_F(TabListDialogsTest, CloseAllListLeavesOutTabsClosedWhileItWasUp) {
    TTabListLines pages = {Page("A"), Page("B"), Page("C")};
    TfrmCloseAll dialog(window_.get(), pages);
    WhenModal<TfrmCloseAll>([this](TfrmCloseAll* d) {
        tabs_[1].reset();  // swept away while the list is up
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    // All three lines were ticked, but the object of B is gone. Its line must be dropped
    // altogether: a null entry between Tab(2) and Tab(0) would make the lists differ.
    EXPECT_EQ(Objects(dialog.TabsToClose()), (QList<QObject*>{Tab(2), Tab(0)}));
}

TEST_F(TabListDialogsTest, CloseAllListCancelClosesNothing) {
    TfrmCloseAll dialog(window_.get(), {Page("A"), Page("B")});
    WhenModal<TfrmCloseAll>(
        [](TfrmCloseAll* d) { QTest::mouseClick(d->cmdCancel, Qt::LeftButton); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    // Both lines are still ticked when Cancel is clicked, so the empty result comes from the
    // refusal and not from the ticks.
    EXPECT_TRUE(dialog.TabsToClose().isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Tab selection for views

TEST_F(TabListDialogsTest, SelectionListLeavesOutTheHomeTabAndReturnsTickedTabsInPageOrder) {
    for (TFlagTabForm::Mode mode : {TFlagTabForm::AddToView, TFlagTabForm::SaveAsView}) {
        // Starting again from an empty store makes Tab(0) the first page of this pass. Without it
        // the second mode would compare against the first mode's objects.
        tabs_.clear();
        const TTabListLines pages = {Page("Mail"), Page("Home", QString(), true),
                                     Page("News", "Daily"), Page("Parts")};
        TFlagTabForm dialog(window_.get(), mode, pages);
        EXPECT_EQ(dialog.mode(), mode);
        WhenModal<TFlagTabForm>([](TFlagTabForm* d) {
            EXPECT_EQ(d->windowTitle(), "Select View Tabs");
            EXPECT_EQ(d->cmdSelectAll->text(), "Select All");
            // A failed ASSERT returns from this lambda alone, before the click on OK, so the
            // dialog would be left without its answer.
            ASSERT_EQ(d->LineCount(), 3);
            EXPECT_EQ(d->LineText(0), "Mail");
            EXPECT_EQ(d->LineText(1), "Daily");
            EXPECT_EQ(d->LineText(2), "Parts");
            for (int i = 0; i < 3; ++i) EXPECT_TRUE(d->IsTicked(i));
            d->SetTicked(1, false);
            QTest::mouseClick(d->cmdOK, Qt::LeftButton);
        });
        ASSERT_EQ(dialog.exec(), QDialog::Accepted);
        EXPECT_EQ(Objects(dialog.SelectedTabs()), (QList<QObject*>{Tab(0), Tab(3)}));
        EXPECT_EQ(dialog.LineCount(), 0);
    }
}

TEST_F(TabListDialogsTest, SelectionListTellsTabsOfTheSameNameApartByTheirAddresses) {
    TTabListLine first = Page("Stock");
    TTabListLine same = Page("Stock");
    TTabListLine other = Page("Stock");
    // Replaces the address Page() derived from the caption, so this page differs from the other
    // two by its address alone.
    other.address = QStringLiteral("http://example.test/Stock?page=2");
    TFlagTabForm dialog(window_.get(), TFlagTabForm::SaveAsView, {first, same, other});
    WhenModal<TFlagTabForm>([](TFlagTabForm* d) {
        ASSERT_EQ(d->LineCount(), 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(d->LineText(i), "Stock");
        QListWidget* list = d->lstTabs;
        // A selected or current row may be painted with a highlight or focus frame, which would
        // make the images differ for a reason other than their content.
        list->clearSelection();
        list->setCurrentItem(nullptr);
        // LineText() is the same for all three rows, so the difference can only be seen in what is
        // painted. This takes the pixels of one row for comparison.
        const auto row = [list](int i) {
            return list->viewport()->grab(list->visualItemRect(list->item(i))).toImage();
        };
        // Lines of the same name and address look alike; another address shows.
        EXPECT_EQ(row(0), row(1));
        EXPECT_NE(row(1), row(2));
        EXPECT_EQ(list->item(2)->toolTip(), "http://example.test/Stock?page=2");
        d->reject();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

TEST_F(TabListDialogsTest, SelectionListWithThreeTabsOneOfThemHomeShowsTwoLines) {
    TFlagTabForm dialog(window_.get(), TFlagTabForm::SaveAsView,
                        {Page("Home", QString(), true), Page("A"), Page("B")});
    // The count is read without running the dialog, so the lines must be in place once the
    // constructor returns.
    EXPECT_EQ(dialog.LineCount(), 2);
}

TEST_F(TabListDialogsTest, SelectionListCancelSelectsNothing) {
    TFlagTabForm dialog(window_.get(), TFlagTabForm::AddToView,
                        {Page("Home", QString(), true), Page("A")});
    WhenModal<TFlagTabForm>([](TFlagTabForm* d) { d->reject(); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(dialog.SelectedTabs().isEmpty());
}

TEST_F(TabListDialogsTest, OnlyTheHomeTabMeansThereIsNothingToOffer) {
    // The count includes the home tab, so 1 means that no other tab is open and 2 is the smallest
    // number that offers a choice.
    EXPECT_FALSE(TFlagTabForm::HasTabsToOffer(1));
    EXPECT_TRUE(TFlagTabForm::HasTabsToOffer(2));
    EXPECT_TRUE(TFlagTabForm::HasTabsToOffer(5));

    QString caption, text, ok;
    // Starts as the opposite of the expected value, so the last check fails if the answer never
    // ran.
    bool cancelShown = true;
    WhenModal<TfrmConfirm>([&](TfrmConfirm* box) {
        caption = box->windowTitle();
        text = box->Mmo->text();
        ok = box->cmdOK->text();
        cancelShown = box->cmdCancel->isVisible();
        QTest::mouseClick(box->cmdOK, Qt::LeftButton);
    });
    // The message box blocks this call until the answer clicks OK, so the captured strings are
    // filled in when it returns.
    TFlagTabForm::ShowNoTabsToAdd(window_.get());
    EXPECT_EQ(caption, "Brisklet");
    // Comparing with the loader alone would also pass if both texts were empty, so the next line
    // pins the beginning of the sentence.
    EXPECT_EQ(text, loader_.GetText("MAIN", "NoTabsToAdd"));
    EXPECT_TRUE(text.startsWith("The login tab may not be added to a View"));
    EXPECT_EQ(ok, "OK");
    EXPECT_FALSE(cancelShown);
}

// ---------------------------------------------------------------------------------------------
// File filters

TEST(QtFileFilterTest, ConvertsBarSeparatedFilters) {
    // Descriptions and patterns alternate between the bars. Semicolons in a pattern become spaces,
    // *.* becomes *, and the pairs are joined with ";;". The pattern list is put in brackets after
    // the description, except where the description already ends with the same list, as with
    // (*.kgp). Blanks and an empty last pattern are dropped, so "*.txt; *.log ;" gives (*.txt
    // *.log). A description with no pattern, or an empty one, yields no entry.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"Web Documents (*.htm, *.html, *.mht)|*.htm;*.html;*.mht|Any file (*.*)|*.*",
         "Web Documents (*.htm, *.html, *.mht) (*.htm *.html *.mht);;Any file (*.*) (*)"},
        {"View Files (*.kgp)|*.kgp", "View Files (*.kgp)"},
        {"Text|*.txt; *.log ;", "Text (*.txt *.log)"},
        {"", ""},
        {"Lonely description", ""},
        {"Empty||Pages|*.htm", "Pages (*.htm)"},
    };
    for (const auto& c : cases) EXPECT_EQ(QtFileFilter(c.in), c.out) << c.in.toStdString();
}

// ---------------------------------------------------------------------------------------------
// Open dialog

TEST_F(TabListDialogsTest, OpenDialogStartsEmptyWithHistoryAndKeepsOkDisabledWhileEmpty) {
    // The last argument is the starting state of the new-tab box, which is checked below as
    // ticked.
    TfrmOpen dialog(window_.get(), {"http://one.test/", "http://two.test/"}, true);
    WhenModal<TfrmOpen>([this](TfrmOpen* d) {
        EXPECT_EQ(d->windowTitle(), "Open");
        EXPECT_EQ(d->lblOpen->text(), "Open");
        EXPECT_EQ(d->cmdBrowse->text(), "&Browse...");
        EXPECT_EQ(d->chkNewTab->text(), "Open on new browser tab");
        EXPECT_TRUE(d->lblPrompt->text().startsWith("Type the Internet address"));
        EXPECT_TRUE(d->chkNewTab->isChecked());
        EXPECT_EQ(d->font(), window_->font());
        EXPECT_LE(
            (d->frameGeometry().center() - window_->frameGeometry().center()).manhattanLength(), 2);

        EXPECT_TRUE(d->cboAddress->isEditable());
        EXPECT_EQ(d->cboAddress->currentText(), "");
        ASSERT_EQ(d->cboAddress->count(), 2);
        EXPECT_EQ(d->cboAddress->itemText(0), "http://one.test/");
        EXPECT_EQ(d->cboAddress->itemText(1), "http://two.test/");
        // The focus arrives once the window system has activated the dialog.
        EXPECT_TRUE(QTest::qWaitFor(
            [d] { return d->cboAddress->hasFocus() || d->cboAddress->lineEdit()->hasFocus(); }));
        EXPECT_TRUE(d->cmdOK->isDefault());
        EXPECT_FALSE(d->cmdOK->isEnabled());

        // Typing one character and deleting it again shows that OK follows the text in both
        // directions, not just on the first edit.
        QTest::keyClicks(d->cboAddress->lineEdit(), "x");
        EXPECT_TRUE(d->cmdOK->isEnabled());
        QTest::keyClick(d->cboAddress->lineEdit(), Qt::Key_Backspace);
        EXPECT_FALSE(d->cmdOK->isEnabled());
        // Enter on an empty box does not confirm.
        QTest::keyClick(d->cboAddress->lineEdit(), Qt::Key_Return);
        EXPECT_TRUE(d->isVisible());

        // The text is what makes the next Enter count: it enables OK, which the same key could not
        // reach a moment ago.
        QTest::keyClicks(d->cboAddress->lineEdit(), "example.test");
        d->chkNewTab->setChecked(false);
        // Enter in the box reaches the default button and adds nothing to the list.
        QTest::keyClick(d->cboAddress->lineEdit(), Qt::Key_Return);
        // An editable QComboBox with its default insert policy would append the typed text on
        // Enter and make this 3. The dialog is a local of the test, so its widgets can still be
        // read after it was confirmed.
        EXPECT_EQ(d->cboAddress->count(), 2);
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.Address(), "example.test");
    // The box started ticked, so false shows that the user's change is reported and not the
    // constructor's argument.
    EXPECT_FALSE(dialog.OpenInNewTab());
}

TEST_F(TabListDialogsTest, OpenDialogBrowsePutsTheChosenFileInTheBox) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString page = dir.filePath("page.html");
    {
        // The file has to exist because the file dialog runs in ExistingFile mode. The enclosing
        // block closes it, so its content is written out before the dialog looks for it.
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<p>hi</p>");
    }

    TfrmOpen dialog(window_.get(), {}, false);
    QString title;
    QStringList filters;
    // This and the flag below start at values other than the expected ones, so the checks at the
    // end cannot pass by default.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    bool resolvesLinks = true;
    WhenModal<TfrmOpen>([&](TfrmOpen* d) {
        EXPECT_FALSE(d->cmdOK->isEnabled());
        // The second answer is registered inside the first, just before the click on Browse. That
        // click blocks until the file dialog has closed, so the address box can be checked right
        // after it.
        WhenModal<QFileDialog>([&](QFileDialog* files) {
            title = files->windowTitle();
            filters = files->nameFilters();
            mode = files->fileMode();
            resolvesLinks = !files->testOption(QFileDialog::DontResolveSymlinks);
            // Typed, as a user would: the folder listing fills in on its own time.
            auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // The name belongs to a child of Qt's own widget dialog. A native file dialog has no
            // such child, and the test would stop here.
            ASSERT_NE(name, nullptr);
            name->setText(page);
            // accept() is protected in QFileDialog but is also a slot, so it can be called by name
            // through the meta-object.
            QMetaObject::invokeMethod(files, "accept");
        });
        QTest::mouseClick(d->cmdBrowse, Qt::LeftButton);
        EXPECT_EQ(d->cboAddress->currentText(), page);
        EXPECT_TRUE(d->cmdOK->isEnabled());
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.Address(), page);
    EXPECT_EQ(title, "Open");
    // These are the two entries of the converted filter string, split at ";;".
    EXPECT_EQ(filters, (QStringList{"Web Documents (*.htm, *.html, *.mht) (*.htm *.html *.mht)",
                                    "Any file (*.*) (*)"}));
    EXPECT_EQ(mode, QFileDialog::ExistingFile);
    EXPECT_FALSE(resolvesLinks);
}

TEST_F(TabListDialogsTest, OpenDialogBrowseCancelledKeepsTheText) {
    TfrmOpen dialog(window_.get(), {}, false);
    bool okAfterEmptyCancel = true;
    WhenModal<TfrmOpen>([&](TfrmOpen* d) {
        WhenModal<QFileDialog>([](QFileDialog* files) { files->reject(); });
        QTest::mouseClick(d->cmdBrowse, Qt::LeftButton);
        okAfterEmptyCancel = d->cmdOK->isEnabled();

        QTest::keyClicks(d->cboAddress->lineEdit(), "kept.test");
        // An answer serves one dialog, so the second click on Browse needs one of its own.
        WhenModal<QFileDialog>([](QFileDialog* files) { files->reject(); });
        QTest::mouseClick(d->cmdBrowse, Qt::LeftButton);
        EXPECT_EQ(d->cboAddress->currentText(), "kept.test");
        EXPECT_TRUE(d->cmdOK->isEnabled());
        d->reject();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_FALSE(okAfterEmptyCancel);
    // The box still held "kept.test" when the dialog was rejected, yet no address is reported
    // after a refusal.
    EXPECT_EQ(dialog.Address(), "");
}

TEST_F(TabListDialogsTest, OpenDialogNewTabBoxFollowsAndIsStoredBackWhateverTheOutcome) {
    struct Case {
        // stored is the option before the dialog opens, tick the state the user leaves the box in,
        // and confirm chooses between OK and Cancel.
        bool stored;
        bool tick;
        bool confirm;
    };
    for (const Case c : {Case{true, false, false}, Case{false, true, false},
                         Case{false, true, true}, Case{true, true, true}}) {
        options_->SetBool(TCVBoolOption::OpenNewTab, c.stored);
        // Starts as the opposite of the expected state, so a dialog that never appeared is
        // noticed.
        bool shown = !c.stored;
        WhenModal<TfrmOpen>([&](TfrmOpen* d) {
            shown = d->chkNewTab->isChecked();
            d->chkNewTab->setChecked(c.tick);
            // OK stays disabled while the box is empty, so the confirming cases need some text.
            QTest::keyClicks(d->cboAddress->lineEdit(), "http://example.test/");
            if (c.confirm)
                QTest::mouseClick(d->cmdOK, Qt::LeftButton);
            else
                QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
        });
        const TOpenRequest request = ShowOpenDialog(window_.get(), {});
        EXPECT_EQ(shown, c.stored);
        // The tick is written back even after Cancel: the first case turns a stored true into
        // false, the second a stored false into true.
        EXPECT_EQ(options_->GetBool(TCVBoolOption::OpenNewTab), c.tick);
        EXPECT_EQ(request.accepted, c.confirm);
        EXPECT_EQ(request.address, c.confirm ? "http://example.test/" : "");
        // The request asks for a new tab only when it was accepted as well. In the second case the
        // option ends up true while newTab stays false.
        EXPECT_EQ(request.newTab, c.confirm && c.tick);
    }
}

}  // namespace
