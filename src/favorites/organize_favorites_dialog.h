#pragma once

#include <QDialog>
#include <QString>

class QFileSystemModel;
class QPushButton;
class QTreeView;

// Organises the favorites folder: its folders and favorites as a tree, where entries are renamed
// in place, dragged into other folders, deleted to the desktop's trash, and new folders made.
class TOrganizeFavoritesDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kObjectName = "dlgOrganizeFavorites";

    TOrganizeFavoritesDialog(QWidget* parent, const QString& root);

    QTreeView* Tree() const { return tree_; }
    QFileSystemModel* Model() const { return model_; }
    // Selects the entry at `path` (inside the root); false when it is not shown.
    bool Select(const QString& path);
    // The selected entry's path; empty without one.
    QString SelectedPath() const;

    // The buttons' commands.
    void CreateFolder();
    void RenameSelected();
    void DeleteSelected();

private:
    void UpdateButtons();
    void TellFailure(const QString& path);

    QString root_;
    QTreeView* tree_;
    QFileSystemModel* model_;
    QPushButton* newFolder_;
    QPushButton* rename_;
    QPushButton* delete_;
};
