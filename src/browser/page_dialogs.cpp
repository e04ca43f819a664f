/*
 * Builds three dialogs in their constructors and handles their buttons: a text search, a display
 * of page facts and a form that saves a favorite. The search runs in the engine, and its answer
 * comes back through a callback that fills the result label. The favorites form shows a file
 * system model through a filter and turns the selected row back into a path when it is confirmed.
 * Its folder checks compare path text against the cleaned absolute path in root_. Cleaning names
 * and writing the file are left to pagecommands.
 */
#include "browser/page_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QVBoxLayout>

#include "browser/browser_texts.h"
#include "browser/page_commands.h"
#include "core/string_loader.h"
#include "widgets/accessibility.h"
#include "widgets/dialog_flags.h"

using browsertexts::GlobalText;
using browsertexts::MainText;
using browsertexts::PlainCaption;
using browsertexts::Text;

namespace {

// The folders of the favorites folder below the favorites folder itself, the tree's one top
// item: choosing it again after a subfolder puts the favorite back at the top.
class FavoritesFolderTree : public QSortFilterProxyModel {
public:
    // `root` has to be absolute and cleaned, without a trailing slash, because the filter compares
    // it with the model's paths as text.
    FavoritesFolderTree(const QString& root, QObject* parent)
        : QSortFilterProxyModel(parent), root_(root) {}

protected:
    // Slashes are added before the prefix tests so that whole folder names are compared: with root
    // /x/Fav, /x/Fav/News is accepted and /x/Fav2 is not. A rejected row takes everything below it
    // out of the tree too. The cast is unchecked, so the source model has to be a
    // QFileSystemModel.
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const auto* files = static_cast<const QFileSystemModel*>(sourceModel());
        const QString path = files->filePath(files->index(row, 0, parent));
        return path == root_ || path.startsWith(root_ + QLatin1Char('/')) ||
               root_.startsWith(path + QLatin1Char('/'));
    }

private:
    QString root_;
};

}  // namespace

// The engine is held through a QPointer, so the dialog may outlive it; FindNext() then does
// nothing.
FindDialog::FindDialog(QWidget* parent, platform::BrowserEngine* engine)
    : QDialog(parent, kDialogWindowFlags), engine_(engine) {
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(PlainCaption(MainText(QStringLiteral("MenuEditFind"), QStringLiteral("Find"))));
    setModal(false);

    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("edtFind"));
    auto* label =
        new QLabel(MainText(QStringLiteral("FindWhat"), QStringLiteral("Fi&nd what:")), this);
    label->setBuddy(text_);
    matchCase_ = new QCheckBox(
        MainText(QStringLiteral("FindMatchCase"), QStringLiteral("Match &case")), this);
    matchCase_->setObjectName(QStringLiteral("chkMatchCase"));
    auto* direction =
        new QGroupBox(MainText(QStringLiteral("FindDirection"), QStringLiteral("Direction")), this);
    up_ = new QRadioButton(GlobalText(QStringLiteral("Up"), QStringLiteral("&Up")), direction);
    up_->setObjectName(QStringLiteral("radUp"));
    down_ =
        new QRadioButton(GlobalText(QStringLiteral("Down"), QStringLiteral("&Down")), direction);
    down_->setObjectName(QStringLiteral("radDown"));
    // The two buttons exclude each other because they share the group box as parent. FindNext()
    // reads only up_, so Down simply means "not up".
    down_->setChecked(true);
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(up_);
    directionLayout->addWidget(down_);

    findNext_ =
        new QPushButton(MainText(QStringLiteral("FindNext"), QStringLiteral("&Find Next")), this);
    findNext_->setObjectName(QStringLiteral("cmdFindNext"));
    findNext_->setDefault(true);
    // The text box starts empty and textChanged comes only with a change, so the disabled state
    // has to be set here.
    findNext_->setEnabled(false);
    auto* cancel =
        new QPushButton(GlobalText(QStringLiteral("Cancel"), QStringLiteral("Cancel")), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("lblResult"));

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(text_, 1);
    row->addWidget(findNext_);
    auto* options = new QHBoxLayout;
    options->addWidget(matchCase_);
    options->addWidget(direction);
    options->addWidget(cancel, 0, Qt::AlignBottom);
    auto* layout = new QVBoxLayout(this);
    // Nothing in it gains from more room: the window keeps its content's size, and window
    // managers draw no resize handle for it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(row);
    layout->addLayout(options);
    layout->addWidget(result_);

    // An answer belongs to the text it was asked for, so any edit clears it along with updating
    // the button.
    connect(text_, &QLineEdit::textChanged, this, [this](const QString& text) {
        findNext_->setEnabled(!text.isEmpty());
        result_->clear();
    });
    connect(findNext_, &QPushButton::clicked, this, &FindDialog::FindNext);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Can be called without the button, so it checks for an empty text itself. The old result is
// cleared first, and the label stays blank until the engine answers.
void FindDialog::FindNext() {
    if (!engine_ || text_->text().isEmpty()) return;
    result_->clear();
    // The answer may arrive after the dialog is gone. The callback therefore holds a guarded
    // pointer instead of `this` and drops an answer that comes too late.
    QPointer<FindDialog> self(this);
    engine_->findText(text_->text(), up_->isChecked(), matchCase_->isChecked(), [self](bool found) {
        if (!self) return;
        self->result_->setText(found ? QString()
                                     : MainText(QStringLiteral("FindNotFound"),
                                                QStringLiteral("The text was not found.")));
        // Sent after the label is set, so a slot that reads ResultText() gets this answer and not
        // the previous one.
        emit self->SearchAnswered(found);
    });
}

// Empty before the first answer, after a successful search and after an edit of the search text;
// only a failed search leaves words here.
QString FindDialog::ResultText() const {
    return result_->text();
}

// The values are copied into labels once; the dialog does not follow the page if it changes while
// the dialog is open.
PagePropertiesDialog::PagePropertiesDialog(QWidget* parent, const QString& title,
                                           const QString& address, const QString& type,
                                           const QString& security)
    : QDialog(parent, kDialogWindowFlags) {
    setObjectName(QStringLiteral("frmPageProperties"));
    setWindowTitle(
        PlainCaption(MainText(QStringLiteral("MenuFileProperties"), QStringLiteral("Properties"))));
    auto* form = new QFormLayout;
    // Adds one row: `key` and `caption` go to the text lookup, while `name` becomes the object
    // name of the value's label.
    auto addRow = [&](const QString& key, const QString& caption, const QString& value,
                      const QString& name) {
        auto* field = new QLabel(value, this);
        field->setObjectName(name);
        field->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Left to itself a QLabel guesses whether its text is markup. Title and address can hold
        // such characters, so they are shown literally.
        field->setTextFormat(Qt::PlainText);
        field->setWordWrap(true);
        form->addRow(MainText(key, caption), field);
    };
    addRow(QStringLiteral("PropertiesTitle"), QStringLiteral("Title:"), title,
           QStringLiteral("lblTitle"));
    addRow(QStringLiteral("PropertiesAddress"), QStringLiteral("Address:"), address,
           QStringLiteral("lblAddress"));
    addRow(QStringLiteral("PropertiesType"), QStringLiteral("Type:"), type,
           QStringLiteral("lblType"));
    addRow(QStringLiteral("PropertiesSecurity"), QStringLiteral("Security:"), security,
           QStringLiteral("lblSecurity"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)
        ->setText(GlobalText(QStringLiteral("OK"), QStringLiteral("OK")));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

// The proposed name goes into the edit as given; cleaning happens when the button state is worked
// out and again on confirming. The address is only stored until accept() writes it.
AddFavoriteDialog::AddFavoriteDialog(QWidget* parent, const QString& rootFolder,
                                     const QString& name, const QString& url)
    : QDialog(parent, kDialogWindowFlags),
      root_(QDir::cleanPath(QFileInfo(rootFolder).absoluteFilePath())),
      url_(url) {
    setObjectName(QStringLiteral("frmAddFavorite"));
    setWindowTitle(PlainCaption(
        MainText(QStringLiteral("MenuFavoritesAdd"), QStringLiteral("Add to Favorites"))));

    name_ = new QLineEdit(name, this);
    name_->setObjectName(QStringLiteral("edtName"));
    auto* nameLabel =
        new QLabel(MainText(QStringLiteral("AddFavoriteName"), QStringLiteral("&Name:")), this);
    nameLabel->setBuddy(name_);

    model_ = new QFileSystemModel(this);
    model_->setFilter(QDir::Dirs | QDir::NoDotAndDotDot);
    // The model is read-only by default. With that off, folder names can be edited in the tree
    // itself.
    model_->setReadOnly(false);
    // The model starts one level above root_, because root_ has to be a row itself to be
    // selectable: for /x/Fav this is /x.
    model_->setRootPath(QFileInfo(root_).path());
    tree_ = new FavoritesFolderTree(root_, this);
    tree_->setSourceModel(model_);
    folders_ = new QTreeView(this);
    folders_->setObjectName(QStringLiteral("tvFolders"));
    folders_->setModel(tree_);
    folders_->setRootIndex(tree_->mapFromSource(model_->index(QFileInfo(root_).path())));
    folders_->setHeaderHidden(true);
    // The further columns of a file system model hold details such as size and date; only the name
    // is needed to pick a folder.
    for (int column = 1; column < model_->columnCount(); ++column) folders_->hideColumn(column);
    // The favorites folder is chosen, and open, until another is.
    const QModelIndex top = tree_->mapFromSource(model_->index(root_));
    folders_->setCurrentIndex(top);
    folders_->expand(top);
    auto* folderLabel = new QLabel(
        MainText(QStringLiteral("AddFavoriteFolder"), QStringLiteral("Create &in:")), this);
    folderLabel->setBuddy(folders_);
    folders_->setAccessibleName(accessibility::NameFromCaption(folderLabel->text()));

    auto* newFolder = new QPushButton(
        ShortHint(Text(QStringLiteral("FAVORITES_POPUP"), QStringLiteral("NewFolderHint"),
                       QStringLiteral("New Folder"))),
        this);
    newFolder->setObjectName(QStringLiteral("cmdNewFolder"));
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("lblError"));
    error_->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setText(GlobalText(QStringLiteral("OK"), QStringLiteral("OK")));
    buttons->button(QDialogButtonBox::Cancel)
        ->setText(GlobalText(QStringLiteral("Cancel"), QStringLiteral("Cancel")));

    auto* layout = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(name_, 1);
    layout->addLayout(nameRow);
    layout->addWidget(folderLabel);
    layout->addWidget(folders_, 1);
    layout->addWidget(newFolder, 0, Qt::AlignLeft);
    layout->addWidget(error_);
    layout->addWidget(buttons);

    connect(name_, &QLineEdit::textChanged, this, &AddFavoriteDialog::UpdateButtons);
    // Called without a name, so the new folder gets the default caption.
    connect(newFolder, &QPushButton::clicked, this, [this] { CreateFolder(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &AddFavoriteDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The proposed name was set before the signal was connected, so the OK button needs this first
    // update. It must come after ok_ is assigned.
    UpdateButtons();
    resize(420, 360);
}

// The text as typed; the file's name can differ, since accept() cleans it and may add a number.
QString AddFavoriteDialog::Name() const {
    return name_->text();
}

void AddFavoriteDialog::SetName(const QString& name) {
    name_->setText(name);
}

// Maps the view's row back through the filter to a path. No selection, or a path outside root_,
// gives root_, so callers always get a folder at or below it.
QString AddFavoriteDialog::SelectedFolder() const {
    const QModelIndex current = tree_->mapToSource(folders_->currentIndex());
    if (!current.isValid()) return root_;
    const QString path = QDir::cleanPath(model_->filePath(current));
    return path == root_ || path.startsWith(root_ + QLatin1Char('/')) ? path : root_;
}

// The path is made absolute and cleaned before the test, so "/x/Fav/../Other" is judged as
// "/x/Other" and refused for root /x/Fav. On false the selection stays as it was.
bool AddFavoriteDialog::SelectFolder(const QString& path) {
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (clean != root_ &&
        (!clean.startsWith(root_ + QLatin1Char('/')) || !QFileInfo(clean).isDir()))
        return false;
    const QModelIndex index = tree_->mapFromSource(model_->index(clean));
    if (!index.isValid()) return false;
    folders_->setCurrentIndex(index);
    return true;
}

QString AddFavoriteDialog::CreateFolder(const QString& name) {
    const QString base =
        name.isEmpty()
            ? ShortHint(Text(QStringLiteral("FAVORITES_POPUP"), QStringLiteral("NewFolderHint"),
                             QStringLiteral("New Folder")))
            : pagecommands::CleanFavoriteTitle(name).trimmed();
    if (base.isEmpty()) return QString();
    const QDir parent(SelectedFolder());
    QString path = parent.filePath(base);
    // Counts up from 2 until a name is free: with "News" and "News (2)" present, the new folder is
    // "News (3)".
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = parent.filePath(QStringLiteral("%1 (%2)").arg(base).arg(n));
    if (!QDir().mkdir(path)) return QString();
    // The folder was made on disk, not through the model. If the model has no row for it the
    // selection stays where it was, yet the path is still returned because the folder exists.
    const QModelIndex index = tree_->mapFromSource(model_->index(path));
    if (index.isValid()) folders_->setCurrentIndex(index);
    return path;
}

// Uses the same cleaning as accept(), so OK is enabled exactly when accept() would find a name.
// For "..." nothing is left, because leading dots are removed, and OK is disabled.
void AddFavoriteDialog::UpdateButtons() {
    ok_->setEnabled(!pagecommands::CleanFavoriteTitle(name_->text()).trimmed().isEmpty());
}

// Closes the dialog only after the file is written. When writing fails, the error is shown and the
// dialog stays open, so the user can change the name or folder and try again.
void AddFavoriteDialog::accept() {
    // The typed name is cleaned like the proposed one, so it can only name a file in the folder.
    const QString name = pagecommands::CleanFavoriteTitle(name_->text()).trimmed();
    if (name.isEmpty()) return;
    const QDir folder(SelectedFolder());
    QString path = folder.filePath(name + QStringLiteral(".url"));
    // Files already there are kept: if "News.url" exists, "News (2).url" is tried next, then "News
    // (3).url".
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder.filePath(QStringLiteral("%1 (%2).url").arg(name).arg(n));
    QString error;
    if (!pagecommands::WriteInternetShortcut(path, url_, &error)) {
        error_->setText(error);
        return;
    }
    // Set before the base class call, which sends the accepted and finished signals; their slots
    // may already ask for WrittenPath().
    writtenPath_ = path;
    QDialog::accept();
}
