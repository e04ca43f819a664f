/*
 * Lets the user arrange the favorites folder in a modal-style dialog whose tree works directly on
 * the file system, so changes take effect at once and closing has nothing to save. The constructor
 * creates the folder, binds model and tree to it and connects the buttons. The commands act on the
 * tree's current entry, mostly by way of SelectedPath, and UpdateButtons keeps Rename and Delete
 * in step with it. A folder that cannot be created or an entry that cannot be deleted is reported
 * through TellFailure.
 */
#include "favorites/organize_favorites_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "browser/browser_texts.h"
#include "core/startup.h"

using browsertexts::GlobalText;
using browsertexts::MainText;

// The root is stored as an absolute path, the form the model's paths have, so that DeleteSelected
// can compare the two.
TOrganizeFavoritesDialog::TOrganizeFavoritesDialog(QWidget* parent, const QString& root)
    : QDialog(parent), root_(QDir(root).absolutePath()) {
    setObjectName(QString::fromLatin1(kObjectName));
    setWindowTitle(browsertexts::PlainCaption(
        MainText(QStringLiteral("MenuFavoritesOrganize"), QStringLiteral("Organize Favorites"))));
    // Done before the model looks the folder up; without a valid root index the tree would show
    // the whole file system.
    QDir().mkpath(root_);

    model_ = new QFileSystemModel(this);
    // Needed for editing names and for moving entries by drag and drop, which a read-only model
    // refuses.
    model_->setReadOnly(false);
    model_->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    model_->setRootPath(root_);

    tree_ = new QTreeView(this);
    tree_->setObjectName(QStringLiteral("tvFavorites"));
    tree_->setModel(model_);
    tree_->setRootIndex(model_->index(root_));
    for (int column = 1; column < model_->columnCount(); ++column) tree_->hideColumn(column);
    tree_->header()->hide();
    // The edit key or a click on an entry that is already selected starts renaming, which leaves
    // the double click free for opening folders.
    tree_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // Entries are moved into other folders by dragging them there.
    tree_->setDragDropMode(QAbstractItemView::InternalMove);
    tree_->setDefaultDropAction(Qt::MoveAction);
    tree_->setDragEnabled(true);
    tree_->setAcceptDrops(true);
    tree_->setDropIndicatorShown(true);

    newFolder_ = new QPushButton(
        MainText(QStringLiteral("OrganizeFavoritesCreateFolder"), QStringLiteral("Create &Folder")),
        this);
    newFolder_->setObjectName(QStringLiteral("btnCreateFolder"));
    rename_ = new QPushButton(
        MainText(QStringLiteral("OrganizeFavoritesRename"), QStringLiteral("&Rename")), this);
    rename_->setObjectName(QStringLiteral("btnRename"));
    delete_ = new QPushButton(
        MainText(QStringLiteral("OrganizeFavoritesDelete"), QStringLiteral("&Delete")), this);
    delete_->setObjectName(QStringLiteral("btnDelete"));
    auto* close =
        new QPushButton(GlobalText(QStringLiteral("Close"), QStringLiteral("Close")), this);
    close->setObjectName(QStringLiteral("btnClose"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(newFolder_);
    buttons->addWidget(rename_);
    buttons->addWidget(delete_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tree_, 1);
    layout->addLayout(buttons);
    resize(420, 380);

    connect(newFolder_, &QPushButton::clicked, this, &TOrganizeFavoritesDialog::CreateFolder);
    connect(rename_, &QPushButton::clicked, this, &TOrganizeFavoritesDialog::RenameSelected);
    connect(delete_, &QPushButton::clicked, this, &TOrganizeFavoritesDialog::DeleteSelected);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Must come after setModel, which gives the tree a new selection model; a connection to the
    // earlier one would miss the changes.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TOrganizeFavoritesDialog::UpdateButtons);
    // A name the file system refuses leaves the entry as it was, and the user is told.
    connect(model_, &QFileSystemModel::fileRenamed, this, [this] { UpdateButtons(); });
    // Sets the starting state: with no current entry, Rename and Delete are disabled.
    UpdateButtons();
}

// Makes the entry current and scrolls it into view. A path the model cannot find returns false and
// leaves the current entry alone.
bool TOrganizeFavoritesDialog::Select(const QString& path) {
    const QModelIndex index = model_->index(QFileInfo(path).absoluteFilePath());
    if (!index.isValid()) return false;
    tree_->setCurrentIndex(index);
    tree_->scrollTo(index);
    return true;
}

// Goes by the current entry, and returns an empty string when there is none.
QString TOrganizeFavoritesDialog::SelectedPath() const {
    const QModelIndex index = tree_->currentIndex();
    return index.isValid() ? model_->filePath(index) : QString();
}

void TOrganizeFavoritesDialog::UpdateButtons() {
    const bool selected = !SelectedPath().isEmpty();
    rename_->setEnabled(selected);
    delete_->setEnabled(selected);
}

// Makes the folder under the first free name, then opens that name for editing so the user can
// type over it.
void TOrganizeFavoritesDialog::CreateFolder() {
    // Inside the selected folder, else beside the selected favorite, else at the top.
    QString parentPath = root_;
    const QString selected = SelectedPath();
    if (!selected.isEmpty())
        parentPath = QFileInfo(selected).isDir() ? selected : QFileInfo(selected).absolutePath();
    const QString base =
        MainText(QStringLiteral("OrganizeFavoritesNewFolderName"), QStringLiteral("New Folder"));
    QString name = base;
    // With "New Folder" taken the first try is "New Folder (2)", and the number rises until the
    // name is free.
    for (int n = 2; QFileInfo::exists(parentPath + u'/' + name); ++n)
        name = QStringLiteral("%1 (%2)").arg(base).arg(n);
    const QModelIndex made = model_->mkdir(model_->index(parentPath), name);
    // An invalid index is how the model reports failure; there is then no entry to select or edit.
    if (!made.isValid()) {
        TellFailure(parentPath + u'/' + name);
        return;
    }
    tree_->setCurrentIndex(made);
    tree_->edit(made);
}

// Only opens the editor in the tree; the model renames the file when the user confirms.
void TOrganizeFavoritesDialog::RenameSelected() {
    const QModelIndex index = tree_->currentIndex();
    if (index.isValid()) tree_->edit(index);
}

// Moves the entry to the trash, a folder along with its contents. The root itself is refused,
// since the tree would lose the folder it shows.
void TOrganizeFavoritesDialog::DeleteSelected() {
    const QString path = SelectedPath();
    if (path.isEmpty() || QDir(path) == QDir(root_)) return;
    if (!QFile::moveToTrash(path)) TellFailure(path);
    // The current entry may have changed with the deletion, so the buttons are set again.
    UpdateButtons();
}

// Names the path in a warning and waits until the user closes it.
void TOrganizeFavoritesDialog::TellFailure(const QString& path) {
    QMessageBox box(QMessageBox::Warning, windowTitle(),
                    MainText(QStringLiteral("OrganizeFavoritesFailed"),
                             QStringLiteral("%1 could not be changed."))
                        .arg(path),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("dlgOrganizeFailed"));
    box.exec();
}
