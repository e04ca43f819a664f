/*
 * Makes the tool bar's buttons from one table and fills the two places that show them.
 * MakeToolButton looks an id up, builds a button around an action and stores the id as a property;
 * BuildToolBar feeds a fixed set of these to the bar, and FillToolBarChevron later reads the
 * property back to tell dividers from real buttons. A click goes through the button's action to
 * the context's onClick, and chevron items click the button or trigger its menu's items, so both
 * routes end in the same handlers.
 */
#include "ui/bars/tool_bar.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QToolButton>

#include <array>

#include "core/string_loader.h"
#include "ui/bars/bar_texts.h"
#include "ui/bars/button_row.h"
#include "widgets/accessibility.h"
#include "widgets/image_lists.h"

namespace bars {

namespace {

// Written by MakeToolButton and read by ToolButtonId; both must use the same key.
constexpr const char* kTagProperty = "tag";
using S = TToolStyle;

// Looked up by the id field, not by position. Picture numbers equal the ids only up to 21: Cut, id
// 22, uses picture 27, so a new row needs its picture given explicitly. The array's size counts
// the divider row too.
constexpr std::array<TToolButtonDef, 27> kButtons = {{
    {0, "tbNew", "TBNew", "MenuFileNewHint", nullptr, S::DropDown, "pmNew", 0},
    {1, "tbOpen", "TBOpen", "MenuFileOpenHint", nullptr, S::Button, nullptr, 1},
    {2, "tbBack", "TBBack", "MenuGoBackHint", nullptr, S::DropDown, "pmNavBack", 2},
    {3, "tbForward", "TBForward", "MenuGoForwardHint", nullptr, S::DropDown, "pmNavForward", 3},
    {4, "tbStop", "TBStop", "MenuViewStopHint", nullptr, S::Button, nullptr, 4},
    {5, "tbRefresh", "TBRefresh", "MenuViewRefreshHint", nullptr, S::Button, nullptr, 5},
    {6, "tbHome", "TBHome", "MenuGoHomeHint", nullptr, S::Button, nullptr, 6},
    {7, "tbSearch", "TBSearch", "MenuGoSearchHint", nullptr, S::DropDown, "pmSearch", 7},
    {8, "tbFavorites", "TBFavorites", "ShowFavoritesHint", "FAVORITES_POPUP", S::Button, nullptr,
     8},
    {9, "tbAddFavorite", "TBAddFav", "MenuFavoritesAddHint", nullptr, S::Button, nullptr, 9},
    {10, "tbKeeperBar", "TBKeeperBar", "MenuViewKeeperBarHint", nullptr, S::Check, nullptr, 10},
    {11, "tbMail", "TBMail", "MailReadHint", nullptr, S::DropDown, "pmMail", 11},
    {12, "tbFontSize", "TBSize", "FontSizeHint", nullptr, S::DropDown, "pmFont", 12},
    {13, "tbPrint", "TBPrint", "MenuFilePrintHint", nullptr, S::Button, nullptr, 13},
    {14, "tbViewSource", "TBEdit", "MenuViewSourceHint", nullptr, S::DropDown, "pmEditDocument",
     14},
    {15, "tbLoadImages", "TBImages", "MenuOptionsLoadImagesHint", nullptr, S::Check, nullptr, 15},
    {16, "tbFullScreen", "TBFullScreen", "MenuViewFullscreenHint", nullptr, S::Check, nullptr, 16},
    {17, "tbFind", "TBFind", "MenuEditFindHint", nullptr, S::Button, nullptr, 17},
    {18, "tbSaveAs", "TBSave", "MenuFileSaveAsHint", nullptr, S::Button, nullptr, 18},
    {19, "tbStopAll", "TBStopAll", "MenuViewStopAllHint", nullptr, S::Button, nullptr, 19},
    {20, "tbRefreshAll", "TBRefreshAll", "MenuViewRefreshAllHint", nullptr, S::Button, nullptr, 20},
    {21, "tbSecurity", "TBSecurity", "SecurityHint", nullptr, S::ButtonWithMenu, "pmSecurity", 21},
    {22, "tbCut", "TBCut", "MenuEditCutHint", nullptr, S::Button, nullptr, 27},
    {23, "tbCopy", "TBCopy", "MenuEditCopyHint", nullptr, S::Button, nullptr, 28},
    {24, "tbPaste", "TBPaste", "MenuEditPasteHint", nullptr, S::Button, nullptr, 29},
    {25, "tbBlocking", "TBBlocking", "MenuToolsBlockingHint", nullptr, S::ButtonWithMenu,
     "pmBlocking", 30},
    {-1, "", "", "", nullptr, S::Divider, nullptr, -1},
}};

constexpr int kDividerWidth = 6;

// The three image lists are loaded at the first call and kept for all later buttons. A picture
// missing from the normal list gives a null icon at once, without hover or disabled variants.
QIcon toolIcon(int index) {
    static const ImageList normal = LoadImageList(ImageListId::Images16);
    static const ImageList hot = LoadImageList(ImageListId::Images16Hot);
    static const ImageList disabled = LoadImageList(ImageListId::Images16Disabled);
    QIcon icon = normal.Icon(index);
    if (icon.isNull()) return icon;
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    icon.addPixmap(hot.Pixmap(index, dpr), QIcon::Active);
    icon.addPixmap(disabled.Pixmap(index, dpr), QIcon::Disabled);
    return icon;
}

// A divider: an empty, flat button of fixed width that does nothing.
class TDivider : public QToolButton {
public:
    using QToolButton::QToolButton;
    // Only the width is fixed; the height stays that of an ordinary tool button, so a divider fits
    // the row.
    QSize sizeHint() const override {
        return QSize(kDividerWidth, QToolButton::sizeHint().height());
    }

protected:
    void paintEvent(QPaintEvent*) override {}
};

}  // namespace

// The pointer leads into the constant table, so it stays valid for the whole run and must not be
// freed.
const TToolButtonDef* ToolButtonDef(int id) {
    for (const TToolButtonDef& def : kButtons)
        if (def.id == id) return &def;
    return nullptr;
}

// A null button also gives -2. The value has to differ from -1, which is a divider's genuine id.
int ToolButtonId(const QToolButton* button) {
    const QVariant tag = button ? button->property(kTagProperty) : QVariant();
    return tag.isValid() ? tag.toInt() : -2;
}

// The button comes back without a parent, so the caller must place it in a bar or delete it. Its
// action is the button's child and goes with it.
QToolButton* MakeToolButton(int id, const TToolContext& context) {
    const TToolButtonDef* def = ToolButtonDef(id);
    if (!def) return nullptr;
    QToolButton* button = nullptr;
    if (def->style == S::Divider) {
        button = new TDivider();
        // Disabled, so it takes no clicks; it gets no action either.
        button->setEnabled(false);
        accessibility::SetAccessibleRole(button, QAccessible::Separator);
    } else {
        button = new QToolButton();
        button->setObjectName(QString::fromLatin1(def->name));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // The button's command is an action of the same name, so the window wires buttons and
        // menu items alike by name.
        auto* command = new QAction(button);
        command->setObjectName(QString::fromLatin1(def->name));
        command->setText(MainText(QString::fromLatin1(def->caption)));
        const QString hint = SectionText(def->hintSection ? QString::fromLatin1(def->hintSection)
                                                          : QString::fromLatin1(kMainSection),
                                         QString::fromLatin1(def->hint));
        command->setToolTip(ShortHint(hint));
        command->setStatusTip(LongHint(hint));
        command->setIcon(toolIcon(def->image));
        TToolStyle style = def->style;
        // With the old engine Search (id 7) loses its drop-down: the style becomes Button, so
        // neither branch below attaches the menu, even when findMenu returns one.
        if (id == 7 && context.oldEngine) style = S::Button;
        command->setCheckable(style == S::Check);
        // From here the button mirrors the action's icon, tips, enabled and checked state, and a
        // click triggers the action. Change the action, not the button, to alter these.
        button->setDefaultAction(command);
        QMenu* menu = def->menu && context.findMenu
                          ? context.findMenu(QString::fromLatin1(def->menu))
                          : nullptr;
        // A screen reader names the drop-down after its button.
        if (menu && menu->windowTitle().isEmpty()) menu->setWindowTitle(command->text());
        // A drop-down button has a separate arrow, so its main part still triggers the command.
        // With InstantPopup a press anywhere opens the menu instead.
        if (style == S::DropDown) {
            button->setMenu(menu);
            button->setPopupMode(QToolButton::MenuButtonPopup);
        } else if (style == S::ButtonWithMenu) {
            button->setMenu(menu);
            button->setPopupMode(QToolButton::InstantPopup);
        }
        QAction* loadImages = id == 15 && context.findAction
                                  ? context.findAction(QStringLiteral("pmOptionsLoadImages"))
                                  : nullptr;
        if (loadImages) {
            // Bound both ways to the load-images item, whose click applies the setting.
            command->setChecked(loadImages->isChecked());
            // Setting the check mark by code emits toggled but not triggered, so following the
            // item here does not run the click handlers below.
            QObject::connect(loadImages, &QAction::toggled, command, &QAction::setChecked);
            // A click has already flipped the command when this runs. If the item was off and the
            // command is now on, they differ and the item is triggered; its toggled signal then
            // sets the command to the state it already has, which ends the exchange.
            QObject::connect(command, &QAction::triggered, loadImages, [loadImages, command] {
                if (loadImages->isChecked() != command->isChecked()) loadImages->trigger();
            });
        }
        if (context.onClick) {
            // Copied into the lambda because the context need not outlive this call, while the
            // button does.
            const auto onClick = context.onClick;
            QObject::connect(command, &QAction::triggered, button, [onClick, id] { onClick(id); });
        }
    }
    // Dividers get the property as well; the chevron recognises them by it.
    button->setProperty(kTagProperty, id);
    return button;
}

void BuildToolBar(TButtonRow* bar, const TToolContext& context) {
    // Repainting is held back until the row is complete, so the half-built bar is not drawn.
    bar->setUpdatesEnabled(false);
    bar->ClearButtons();
    // Listed from right to left: Print (13) is added first and pushed along by the others, Back
    // (2) comes last and ends up leftmost.
    for (int id : {13, 5, 19, 4, 3, 2}) {
        if (QToolButton* button = MakeToolButton(id, context)) bar->AddButton(button, true);
    }
    bar->setUpdatesEnabled(true);
}

void FillToolBarChevron(QMenu* menu, TButtonRow* bar) {
    menu->clear();
    // Clearing the menu removes its actions, but the submenus made by an earlier fill are child
    // widgets and would pile up with each opening. Direct children suffice, since deeper ones go
    // with their parents.
    const QList<QMenu*> oldSubmenus =
        menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
    qDeleteAll(oldSubmenus);

    for (QToolButton* button : bar->CutOffButtons()) {
        // A divider becomes a separator only when an item stands above it, so the menu does not
        // start with a line.
        if (ToolButtonId(button) == -1) {
            if (!menu->isEmpty()) menu->addSeparator();
            continue;
        }
        // The buttons show only pictures, so the tooltip serves as the item's text.
        auto* item = new QAction(button->toolTip(), menu);
        item->setToolTip(button->toolTip());
        item->setStatusTip(button->statusTip());
        item->setIcon(button->icon());
        item->setEnabled(button->isEnabled());
        if (button->isCheckable()) {
            item->setCheckable(true);
            item->setChecked(button->isChecked());
        }
        QMenu* dropDown = button->menu();
        if (dropDown) {
            // Menus that are filled as they open (the history lists) are filled now.
            emit dropDown->aboutToShow();
        }
        // Tested only after aboutToShow, because a menu filled on opening may be empty until then.
        // A menu that is still empty is treated like none, and the item clicks the button.
        if (dropDown && !dropDown->isEmpty()) {
            auto* sub = new QMenu(menu);
            sub->setTitle(item->text());
            sub->setIcon(item->icon());
            for (QAction* source : dropDown->actions()) {
                if (source->isSeparator()) {
                    sub->addSeparator();
                    continue;
                }
                // Copies belong to the submenu, so the next fill can delete them without touching
                // the button's own menu. Triggering a copy triggers its source, which keeps the
                // handlers connected there working.
                auto* copy = new QAction(source->text(), sub);
                copy->setShortcut(source->shortcut());
                copy->setToolTip(source->toolTip());
                copy->setStatusTip(source->statusTip());
                copy->setEnabled(source->isEnabled());
                copy->setVisible(source->isVisible());
                copy->setData(source->data());
                QObject::connect(copy, &QAction::triggered, source,
                                 [source] { source->trigger(); });
                sub->addAction(copy);
            }
            item->setMenu(sub);
        } else {
            // Clicking the real button runs its command just as on the bar, including the flip of
            // a checkable one.
            QObject::connect(item, &QAction::triggered, button, [button] { button->click(); });
        }
        menu->addAction(item);
    }
    if (!menu->isEmpty()) menu->addSeparator();
    // Made anew with each fill and deleted by the next, so a connection to it lasts for one fill
    // only. With no button cut off it is the sole item, without a separator.
    auto* customize = new QAction(GlobalText(QStringLiteral("Customize")), menu);
    customize->setObjectName(QStringLiteral("pmToolBarExtenderCustomize"));
    menu->addAction(customize);
}

}  // namespace bars
