#pragma once

#include <QPointer>
#include <QString>

#include "ui/bars/button_row.h"

class QMenu;
class QToolButton;
class TFavoritesMenu;

// The links bar: the entries of the links folder (a folder inside the favorites folder, named by
// the engine's "LinksFolderName" setting, "Links" by default) as buttons, a subfolder as a button
// with a drop-down menu of its entries. Buttons that do not fit are offered in the band's
// chevron menu; a right click offers Open, Rename, Delete and Open Containing Folder for the
// entry, links dropped on the bar become favorites in the folder.
class TLinksBar : public TButtonRow {
    Q_OBJECT
public:
    static constexpr const char* kRenameDialogName = "dlgRenameLink";

    explicit TLinksBar(TFavoritesMenu* favorites, QWidget* parent = nullptr);

    // The links folder's path, with a trailing separator.
    QString LinksFolder() const { return folder_; }
    // The menu holding one item per entry, then a separator and Customize; none while the
    // folder does not exist.
    QMenu* ItemsMenu() const { return items_; }

    // Builds the items and buttons again from the folder (nothing when it does not exist).
    void Refresh();
    void SetSystemIcons(bool on);

    // The chevron menu: the buttons that do not fit, then Organize Links.
    QMenu* ExtenderMenu() const { return extender_; }
    void pmLinksBarExtenderPopup(const QPoint& globalPos);
    // Opens the links folder in the desktop's file manager.
    void pmCustomizeOrganizeLinksClick();

    // The path a button stands for: its folder, or its entry's file.
    static QString ButtonPath(const QToolButton* button);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FillLevel(QMenu* menu, const QString& folder);
    void LinksContextPopup(QToolButton* button, const QPoint& globalPos);
    void RenameEntry(const QString& path, const QString& caption);

    TFavoritesMenu* favorites_;
    QString folder_;
    QMenu* items_ = nullptr;
    QMenu* extender_ = nullptr;
    QPointer<QMenu> context_;
    bool systemIcons_ = false;
};
