#pragma once

#include <QString>
#include <QWidget>

class QFileSystemModel;
class QToolButton;
class QTreeView;
class TFavoritesMenu;

// The floating favorites window: a small borderless, resizable window that drops down under the
// tool bar's Favorites button and shows the favorites as a tree. Choosing a favorite opens it
// and hides the window; Esc, the close button and a click back into the main window hide it.
// Its size is kept in the settings.
class TfrmFavorites : public QWidget {
    Q_OBJECT
public:
    TfrmFavorites(TFavoritesMenu* favorites, QWidget* mainWindow, bool autoExpand);
    ~TfrmFavorites() override;

    QTreeView* Tree() const { return shFavorites_; }
    QFileSystemModel* Model() const { return model_; }
    QString RootFolder() const { return root_; }

    // Shows the window with its top-left corner at `topLeft` unless it is showing already.
    void ShowAt(const QPoint& topLeft);
    // Reloads the tree from the folder.
    void Refresh();

    // The tool buttons' commands.
    void tbNewFolderClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void shFavoritesClick(const QModelIndex& index);
    void shFavoritesExpanded(const QModelIndex& index);
    // The entry's own menu: Open, Rename, Delete, Open Containing Folder.
    void shFavoritesContextPopup(const QPoint& pos);

    TFavoritesMenu* favorites_;
    QString root_;
    bool autoExpand_;
    QTreeView* shFavorites_;
    QFileSystemModel* model_ = nullptr;
};
