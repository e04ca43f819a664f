// The main window as the toolkit's accessibility tree shows it to a screen reader: open menus
// under the application, names and roles of the bars, their buttons and the status panels.

#include "main_window_fixture.h"

#include <QAccessible>
#include <QComboBox>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include "browser/page_dialogs.h"
#include "platform/registry/registry_store.h"
#include "platform/zones/zone_manager.h"
#include "privacy/security_dialogs.h"
#include "privacy/zones.h"
#include "ui/bars/button_row.h"
#include "ui/bars/status_bar.h"
#include "widgets/accessibility.h"

namespace {

using mainwindowtest::MainWindowFixture;
using testsupport::WhileMenuOpen;

class AccessibilityTest : public MainWindowFixture {
protected:
    static QList<QObject*> ApplicationChildren() {
        QList<QObject*> list;
        QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
        for (int i = 0; i < app->childCount(); ++i) list << app->child(i)->object();
        return list;
    }
    static QAccessibleInterface* Of(QObject* object) {
        return QAccessible::queryAccessibleInterface(object);
    }
};

TEST_F(AccessibilityTest, AnOpenMenuOfTheMenuBarIsAChildOfTheApplicationNamedAfterItsButton) {
    accessibility::InstallApplicationAccessibility();
    Open();
    const struct {
        const char* button;
        const char* name;
    } cases[] = {{"tbMenuFile", "File"}, {"tbMenuView", "View"}, {"tbMenuHelp", "Help"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        auto* button = window_->findChild<QToolButton*>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr);
        QMenu* closed = button->menu();
        EXPECT_FALSE(ApplicationChildren().contains(closed));
        WhileMenuOpen(button, [&](QMenu* menu) {
            QAccessibleInterface* app = Of(qApp);
            QAccessibleInterface* iface = Of(menu);
            ASSERT_NE(iface, nullptr);
            // Reached walking down from the application, and its parent says the same.
            EXPECT_TRUE(ApplicationChildren().contains(menu));
            EXPECT_EQ(iface->parent(), app);
            EXPECT_EQ(app->child(app->indexOfChild(iface)), iface);
            EXPECT_EQ(iface->role(), QAccessible::PopupMenu);
            EXPECT_EQ(iface->text(QAccessible::Name).toStdString(), c.name);
            ASSERT_GT(iface->childCount(), 0);
            for (int i = 0; i < iface->childCount(); ++i) {
                QAccessibleInterface* item = iface->child(i);
                if (item->role() == QAccessible::Separator) continue;
                EXPECT_EQ(item->role(), QAccessible::MenuItem);
                EXPECT_FALSE(item->text(QAccessible::Name).isEmpty());
                EXPECT_FALSE(item->text(QAccessible::Name).startsWith(QLatin1String("__")));
            }
        });
        // Closed, it leaves the application's children.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !ApplicationChildren().contains(closed); }));
    }
}

TEST_F(AccessibilityTest, TheBarsTheirButtonsAndTheStatusPanelsHaveNamesAndRolesInReadingOrder) {
    Open();
    const struct {
        const char* row;
        QAccessible::Role role;
        const char* name;
    } rows[] = {{"tbMenu", QAccessible::MenuBar, "Menu Bar"},
                {"tbMain", QAccessible::ToolBar, "Toolbar"},
                {"tbarClose", QAccessible::ToolBar, "Close Buttons"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        auto* row = window_->findChild<TButtonRow*>(QString::fromLatin1(r.row));
        ASSERT_NE(row, nullptr);
        QAccessibleInterface* iface = Of(row);
        EXPECT_EQ(iface->role(), r.role);
        EXPECT_EQ(iface->text(QAccessible::Name).toStdString(), r.name);
        // The buttons come in the order they stand, from the left, each with a name.
        int lastX = -1;
        QStringList names;
        for (int i = 0; i < iface->childCount(); ++i) {
            auto* button = qobject_cast<QToolButton*>(iface->child(i)->object());
            ASSERT_NE(button, nullptr);
            if (button->isHidden()) continue;
            EXPECT_GT(button->x(), lastX) << names.join(",").toStdString();
            lastX = button->x();
            names << iface->child(i)->text(QAccessible::Name);
            EXPECT_FALSE(names.last().isEmpty());
        }
        if (r.role == QAccessible::ToolBar && QLatin1String(r.row) == QLatin1String("tbMain")) {
            EXPECT_EQ(names,
                      (QStringList{"Back", "Forward", "Stop", "Stop All", "Refresh", "Print"}));
        }
    }

    // The Close All drop-down reads its items in the user's language before it ever opened.
    auto* closeAll = window_->findChild<QToolButton*>(QStringLiteral("tbCloseAll"));
    ASSERT_NE(closeAll, nullptr);
    QAccessibleInterface* dropDown = Of(closeAll->menu());
    EXPECT_EQ(dropDown->text(QAccessible::Name).toStdString(), "Close All");
    QStringList items;
    for (int i = 0; i < dropDown->childCount(); ++i)
        items << dropDown->child(i)->text(QAccessible::Name);
    EXPECT_EQ(items,
              (QStringList{"Close All", "Close All -- Keep Current", "Close All -- Show List..."}));

    // The logo that shows the DMS tab is a named button.
    QAccessibleInterface* logo = Of(window_->findChild<QWidget*>(QStringLiteral("animLogo")));
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->role(), QAccessible::Button);
    EXPECT_EQ(logo->text(QAccessible::Name).toStdString(), "DMS Home Tab");

    // Each status panel says what it is for; what it shows follows as its description.
    auto* status = window_->findChild<TStatusBar*>(QStringLiteral("sbStatus"));
    ASSERT_NE(status, nullptr);
    const char* const panels[TStatusBar::kPanelCount] = {
        "Status", "Pop-up blocked", "Secure connection", "Privacy", "Progress", "Security zone"};
    for (int i = 0; i < TStatusBar::kPanelCount; ++i) {
        QAccessibleInterface* panel = Of(status->PanelAt(i));
        EXPECT_EQ(panel->role(), QAccessible::StaticText) << i;
        EXPECT_EQ(panel->text(QAccessible::Name).toStdString(), panels[i]);
    }
    status->ShowZone(1, QStringLiteral("Local intranet"));
    EXPECT_EQ(Of(status->PanelAt(TStatusBar::ZonePanel))->text(QAccessible::Description),
              "Local intranet");
    status->ShowProgress(1, 4);
    EXPECT_EQ(Of(status->PanelAt(TStatusBar::ProgressPanel))->text(QAccessible::Description),
              "25%");
}

TEST_F(AccessibilityTest, DialogListsAndChoicesAreNamedByWhatTheyAreFor) {
    QTemporaryDir zoneStore;
    platform::RegistryStore registry(zoneStore.path());
    platform::ZoneManager manager(&registry);
    TIEZoneMgr zones(&manager, QStringLiteral("Allow"), QStringLiteral("Prompt"),
                     QStringLiteral("Disable"));
    zones.AddPatternToZone(QStringLiteral("http://dms.dealer.example"), 1);
    SecuritySettingsDialog security(&zones, window_.get());

    // A drop-down list is named by the label it is labelled by (its choice is its value).
    const QList<QComboBox*> rules =
        security.findChildren<QComboBox*>(QRegularExpression(QStringLiteral("^cbRule")));
    ASSERT_EQ(rules.size(), 4);
    QStringList ruleNames;
    for (QComboBox* box : rules) {
        const auto labels = Of(box)->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1) << box->objectName().toStdString();
        ruleNames << labels.first().first->text(QAccessible::Name);
        EXPECT_NE(ruleNames.last(), box->currentText());
    }
    ruleNames.removeDuplicates();
    EXPECT_EQ(ruleNames.size(), 4);

    // The site list has a name and names its columns (hidden from sight, read with each cell).
    auto* sites = security.findChild<QTreeWidget*>(QStringLiteral("lvSites"));
    ASSERT_NE(sites, nullptr);
    EXPECT_EQ(Of(sites)->text(QAccessible::Name).toStdString(), "Sites put into a zone");
    EXPECT_EQ(sites->model()->headerData(0, Qt::Horizontal).toString().toStdString(), "Site");
    EXPECT_EQ(sites->model()->headerData(1, Qt::Horizontal).toString().toStdString(), "Zone");

    // The folder tree of Add to Favorites is named after its label.
    QTemporaryDir favorites;
    AddFavoriteDialog add(window_.get(), favorites.path(), QStringLiteral("Stock"),
                          QStringLiteral("http://dms.example/stock"));
    auto* folders = add.findChild<QTreeView*>(QStringLiteral("tvFolders"));
    ASSERT_NE(folders, nullptr);
    EXPECT_EQ(Of(folders)->text(QAccessible::Name).toStdString(), "Create in");
}

}  // namespace
