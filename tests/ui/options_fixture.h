#pragma once

// The options dialog on a main window of its own: opened by its menu item as a person opens it
// (through the menu bar's chevron, the Tools menu being hidden), controls clicked and typed into.

#include "ui/main_window_fixture.h"

#include <QAbstractButton>
#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTreeWidget>

#include <map>

#include "app/window_features.h"
#include "options/options_dialog.h"
#include "support/hidden_menu_items.h"
#include "support/modal_dialogs.h"

namespace optionstest {

using Page = TfrmOptions::Page;

class OptionsFixture : public mainwindowtest::MainWindowFixture {
protected:
    // Opens the dialog from its menu item, runs `work` in it, then closes it with OK or Cancel
    // clicked (`close` false: `work` closes it itself). The dialog must be gone afterwards.
    void WithOptions(const std::function<void(TfrmOptions*)>& work, bool ok, bool close = true) {
        bool ran = false;
        testsupport::WhenModal<TfrmOptions>(
            [&](TfrmOptions* d) {
                ran = true;
                work(d);
                if (close) Click(ok ? d->cmdOK : d->cmdCancel);
            },
            {5000, 3000});
        testsupport::ClickHiddenMenuItem(window_.get(), "mnuToolsCorvane");
        QTRY_VERIFY_WITH_TIMEOUT(ran, 6000);
        QTRY_VERIFY_WITH_TIMEOUT(window_->findChild<TfrmOptions*>() == nullptr &&
                                     !qobject_cast<TfrmOptions*>(QApplication::activeModalWidget()),
                                 6000);
    }

    // Selects the page by a click on its tree item.
    static void ShowPage(TfrmOptions* d, Page page) {
        QTreeWidgetItem* item = d->PageItem(page);
        d->tvOptions->scrollToItem(item);
        const QRect at = d->tvOptions->visualItemRect(item);
        QTest::mouseClick(d->tvOptions->viewport(), Qt::LeftButton, {}, at.center());
        EXPECT_EQ(d->CurrentPage(), page);
    }
    // Clicks a check box or radio button where its indicator is.
    static void Click(QAbstractButton* button) {
        ASSERT_TRUE(button->isVisible()) << button->objectName().toStdString();
        const bool indicator = !qobject_cast<QPushButton*>(button);
        QTest::mouseClick(button, Qt::LeftButton, {},
                          indicator ? QPoint(7, button->height() / 2) : button->rect().center());
    }
    static void ClickOn(TfrmOptions* d, Page page, QAbstractButton* button) {
        ShowPage(d, page);
        Click(button);
    }
    // Replaces the text of a box by typing.
    static void Type(QWidget* box, const QString& text) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }
    // Toggles a check list's item: a click selects it, the space bar ticks it.
    static void ToggleItem(QListWidget* list, int row) {
        QListWidgetItem* item = list->item(row);
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(item).center());
        QTest::keyClick(list, Qt::Key_Space);
    }

    // The stored text of a setting; "absent" when none is stored.
    QString Stored(const char* name) const {
        return options_->ReadStrValue(QString::fromLatin1(name), QStringLiteral("absent"));
    }
    // Every file below the test's home (settings, lists, desktop records) with its bytes.
    std::map<QString, QByteArray> Files() const {
        std::map<QString, QByteArray> files;
        for (const QString& root : {home_.path(), programFolder_.path()}) {
            QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QFile file(path);
                files[path] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?");
            }
        }
        return files;
    }
    // The paths added, removed or changed between two looks at the files.
    static std::string Changed(const std::map<QString, QByteArray>& before,
                               const std::map<QString, QByteArray>& after) {
        QStringList paths;
        for (const auto& [path, bytes] : after)
            if (!before.count(path) || before.at(path) != bytes) paths << path;
        for (const auto& [path, bytes] : before)
            if (!after.count(path)) paths << path + " (removed)";
        return paths.join(", ").toStdString();
    }
    TAppFeatures& Features() { return AppFeatures(*window_); }
};

}  // namespace optionstest
