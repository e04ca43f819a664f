/*
 * Presents the favorites folder as an editable file tree in a frameless tool window, and turns
 * clicks and menu choices into calls on TFavoritesMenu or changes to the files themselves. The
 * constructor builds the controls and then lets Refresh attach a model, so Refresh and the
 * handlers depend on shFavorites_ existing and on model_ being the model the tree shows. A click
 * and the context menu's Open share one handler, which toggles folders and opens files. The window
 * size is read from the options on construction and written back on destruction, not when the
 * window is hidden.
 */
#include "favorites/favorites_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QSizeGrip>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "browser/browser_texts.h"
#include "core/options.h"
#include "favorites/favorite_items.h"
#include "favorites/favorites_menu.h"
#include "widgets/image_lists.h"

namespace {

// The fallback is an empty string, so a text that is not found leaves the tool tip empty instead
// of showing the key.
QString PopupText(const char* key) {
    return browsertexts::Text(QStringLiteral("FAVORITES_POPUP"), QString::fromLatin1(key),
                              QString());
}

// "Short|Long" hints: the tool tip shows the short part.
QString ShortPart(const QString& hint) {
    // Section 0 ends before the first bar: "Refresh|Read the folder again" gives "Refresh". A hint
    // without a bar comes back whole.
    return hint.section(u'|', 0, 0);
}

}  // namespace

// The main window is both the parent, which keeps this tool window above it, and the place where
// the Add button finds its action.
TfrmFavorites::TfrmFavorites(TFavoritesMenu* favorites, QWidget* mainWindow, bool autoExpand)
    : QWidget(mainWindow, Qt::Tool | Qt::FramelessWindowHint),
      favorites_(favorites),
      root_(favorites::SystemFavoritesFolder()),
      autoExpand_(autoExpand) {
    setObjectName(QStringLiteral("frmFavorites"));
    // A window does not inherit its parent's font by default, so it is copied here.
    setFont(mainWindow->font());
    // A thin frame that the size grip resizes.
    setAttribute(Qt::WA_DeleteOnClose, false);

    const ImageList images = LoadImageList(ImageListId::Images16);
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("pnlTop"));
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(2, 2, 2, 2);
    topLayout->setSpacing(1);
    // Buttons enter the layout as they are made, so the order of the calls below is their order
    // from left to right.
    const auto addButton = [&](const char* name, int image, const char* hintKey) {
        auto* button = new QToolButton(top);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoRaise(true);
        button->setIcon(images.Icon(image));
        button->setToolTip(ShortPart(PopupText(hintKey)));
        topLayout->addWidget(button);
        return button;
    };
    QToolButton* add = addButton("tbAddToFavorites", ToolImage::AddFavorite, "AddFavoriteHint");
    QToolButton* organize =
        addButton("tbOrganizeFavorites", ToolImage::OrganizeFavorites, "OrganizeFavoritesHint");
    QToolButton* newFolder = addButton("tbNewFolder", ToolImage::NewFolder, "NewFolderHint");
    QToolButton* refresh = addButton("tbRefresh", ToolImage::Refresh, "RefreshHint");
    topLayout->addStretch(1);
    auto* close = new QToolButton(top);
    close->setObjectName(QStringLiteral("spdClose"));
    close->setAutoRaise(true);
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close->setToolTip(ShortPart(PopupText("Close")));
    topLayout->addWidget(close);

    shFavorites_ = new QTreeView(this);
    shFavorites_->setObjectName(QStringLiteral("shFavorites"));
    shFavorites_->setRootIsDecorated(false);
    shFavorites_->setHeaderHidden(true);
    shFavorites_->setMouseTracking(true);
    // A single click already toggles a folder in shFavoritesClick; the built-in double-click
    // expansion would toggle it once more.
    shFavorites_->setExpandsOnDoubleClick(false);
    shFavorites_->setDragDropMode(QAbstractItemView::DragDrop);
    shFavorites_->setDefaultDropAction(Qt::MoveAction);
    shFavorites_->setStyleSheet(
        QStringLiteral("QTreeView::item:hover { text-decoration: underline; }"));
    // Needs shFavorites_ to exist. On this first call model_ is still null, so there is no old
    // model to delete.
    Refresh();

    auto* grip = new QSizeGrip(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(shFavorites_, 1);
    layout->addWidget(grip, 0, Qt::AlignBottom | Qt::AlignRight);

    // Without options the window starts at 250 by 400.
    const TCVOptions* o = AppOptions();
    resize(o ? o->GetInt(TCVIntOption::FavoritesWidth) : 250,
           o ? o->GetInt(TCVIntOption::FavoritesHeight) : 400);

    // The action is looked up by name at the time of the click, so it may be created after this
    // window. If none is found, the click does nothing.
    connect(add, &QToolButton::clicked, mainWindow, [mainWindow] {
        if (auto* item = mainWindow->findChild<QAction*>(QStringLiteral("mnuFavoritesAdd")))
            item->trigger();
    });
    connect(organize, &QToolButton::clicked, favorites_,
            [this] { favorites_->actOrganizeFavoritesExecute(); });
    connect(newFolder, &QToolButton::clicked, this, &TfrmFavorites::tbNewFolderClick);
    connect(refresh, &QToolButton::clicked, this, &TfrmFavorites::Refresh);
    connect(close, &QToolButton::clicked, this, &QWidget::hide);
    connect(shFavorites_, &QTreeView::clicked, this, &TfrmFavorites::shFavoritesClick);
    connect(shFavorites_, &QTreeView::expanded, this, &TfrmFavorites::shFavoritesExpanded);
    shFavorites_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(shFavorites_, &QTreeView::customContextMenuRequested, this,
            &TfrmFavorites::shFavoritesContextPopup);
}

// Stores the size the user left. Without options at this point the size is dropped.
TfrmFavorites::~TfrmFavorites() {
    if (TCVOptions* o = AppOptions()) {
        o->SetInt(TCVIntOption::FavoritesWidth, width());
        o->SetInt(TCVIntOption::FavoritesHeight, height());
    }
}

// Swaps in a new model for root_. Expanded folders and the current entry belong to the old model's
// indexes, so they are lost on a refresh.
void TfrmFavorites::Refresh() {
    // A model of its own each time: the folder is read again from scratch.
    QFileSystemModel* old = model_;
    // The folder must exist before its index is asked for: an invalid root index would make the
    // tree show the top of the file system instead of the favorites.
    QDir().mkpath(root_);
    model_ = new QFileSystemModel(this);
    // The model is read-only by default, which would block renaming in place and drops onto
    // folders.
    model_->setReadOnly(false);
    model_->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    model_->setRootPath(root_);
    shFavorites_->setModel(model_);
    shFavorites_->setRootIndex(model_->index(root_));
    // Only the name column stays visible; the model's further columns hold details such as size
    // and date.
    for (int column = 1; column < model_->columnCount(); ++column) shFavorites_->hideColumn(column);
    connect(shFavorites_, &QTreeView::expanded, this, &TfrmFavorites::shFavoritesExpanded,
            Qt::UniqueConnection);
    // Deleted last, once the tree has moved to the new model and no longer refers to the old one.
    delete old;
}

// A window that is already visible is left where it is, and is neither raised nor focused.
// Otherwise focus goes to the tree so that the keyboard works in it at once.
void TfrmFavorites::ShowAt(const QPoint& topLeft) {
    if (isVisible()) return;
    move(topLeft);
    show();
    raise();
    activateWindow();
    shFavorites_->setFocus();
}

// A folder is expanded or collapsed and the window stays open; a file hides the window and is
// opened. The context menu's Open comes through here as well.
void TfrmFavorites::shFavoritesClick(const QModelIndex& index) {
    // Only a click on the selected entry counts.
    if (!index.isValid() || index != shFavorites_->currentIndex()) return;
    const QString path = model_->filePath(index);
    if (model_->isDir(index)) {
        shFavorites_->setExpanded(index, !shFavorites_->isExpanded(index));
        return;
    }
    // The entry may have gone from the disk since the tree listed it; then the window simply stays
    // open.
    if (!QFileInfo(path).isFile()) return;
    hide();
    favorites_->OpenFavoriteFile(path, favorites_->FavoritesNewTab());
}

// With autoExpand_ on, one folder per level stays open. If A, B and C are siblings and A is open,
// expanding C collapses A. Parents and deeper levels are left alone, since only rows under the
// same parent are visited.
void TfrmFavorites::shFavoritesExpanded(const QModelIndex& index) {
    if (!autoExpand_) return;
    const QModelIndex parent = index.parent();
    for (int row = 0; row < model_->rowCount(parent); ++row) {
        const QModelIndex sibling = model_->index(row, 0, parent);
        if (sibling != index && shFavorites_->isExpanded(sibling)) shFavorites_->collapse(sibling);
    }
}

// The position is in viewport coordinates, which is why indexAt takes it directly and the popup
// maps it through the viewport. A right click on empty space shows no menu.
void TfrmFavorites::shFavoritesContextPopup(const QPoint& pos) {
    const QModelIndex index = shFavorites_->indexAt(pos);
    if (!index.isValid()) return;
    // Makes the entry current before the menu opens; shFavoritesClick ignores an index that is not
    // the current one, so Open would otherwise do nothing.
    shFavorites_->setCurrentIndex(index);
    const QString path = model_->filePath(index);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pmFavoritesContext"));
    // A new menu is made for each right click, and this frees it once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* open = menu->addAction(
        browsertexts::MainText(QStringLiteral("LinksOpen"), QStringLiteral("&Open")));
    open->setObjectName(QStringLiteral("pmFavoritesOpen"));
    connect(open, &QAction::triggered, this, [this, index] { shFavoritesClick(index); });
    QAction* rename = menu->addAction(
        browsertexts::MainText(QStringLiteral("RenameCaption"), QStringLiteral("Rename")) +
        QStringLiteral("..."));
    rename->setObjectName(QStringLiteral("pmFavoritesRename"));
    connect(rename, &QAction::triggered, this, [this, index] { shFavorites_->edit(index); });
    QAction* remove = menu->addAction(
        browsertexts::GlobalText(QStringLiteral("Delete"), QStringLiteral("&Delete")));
    remove->setObjectName(QStringLiteral("pmFavoritesDelete"));
    // A refusal leaves the entry as it is.
    connect(remove, &QAction::triggered, this, [path] { QFile::moveToTrash(path); });
    QAction* containing = menu->addAction(browsertexts::MainText(
        QStringLiteral("LinksOpenFolder"), QStringLiteral("Open Containing &Folder")));
    containing->setObjectName(QStringLiteral("pmFavoritesOpenFolder"));
    const QString parentFolder = QFileInfo(path).absolutePath();
    connect(containing, &QAction::triggered, this,
            [this, parentFolder] { favorites_->ShellOpenPath(parentFolder); });
    menu->popup(shFavorites_->viewport()->mapToGlobal(pos));
}

// Creates a folder under a free name and opens its name for editing. If the folder cannot be made,
// the tree stays as it is.
void TfrmFavorites::tbNewFolderClick() {
    // In the folder of the current entry, else at the top.
    QModelIndex parent = shFavorites_->currentIndex();
    if (parent.isValid() && !model_->isDir(parent)) parent = parent.parent();
    // The index is invalid when nothing is current, so root_ takes its place.
    if (!parent.isValid()) parent = model_->index(root_);
    const QString base = browsertexts::MainText(QStringLiteral("OrganizeFavoritesNewFolderName"),
                                                QStringLiteral("New Folder"));
    const QString parentPath = model_->filePath(parent);
    QString name = base;
    // Numbering starts at 2: if "New Folder" and "New Folder (2)" exist, the loop stops with "New
    // Folder (3)".
    for (int n = 2; QFileInfo::exists(parentPath + u'/' + name); ++n)
        name = QStringLiteral("%1 (%2)").arg(base).arg(n);
    const QModelIndex made = model_->mkdir(parent, name);
    if (made.isValid()) {
        shFavorites_->setCurrentIndex(made);
        shFavorites_->edit(made);
    }
}

// Escape only hides the window, so its tree and expanded folders are still there at the next
// ShowAt. Other keys go on to the base class.
void TfrmFavorites::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}
