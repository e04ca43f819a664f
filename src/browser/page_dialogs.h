#pragma once

#include <QDialog>
#include <QPointer>

#include "platform/engine/browser_engine.h"

class QCheckBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSortFilterProxyModel;
class QTreeView;

// Find in page: searches the page forward or back from the current match and says when the text
// is not there. Non-modal; it works on the engine it was opened for while that lives.
class FindDialog : public QDialog {
    Q_OBJECT
public:
    FindDialog(QWidget* parent, platform::BrowserEngine* engine);

    // Looks for the next match in the chosen direction.
    void FindNext();
    QString ResultText() const;

signals:
    // The answer to a search: whether the text was found.
    void SearchAnswered(bool found);

private:
    QPointer<platform::BrowserEngine> engine_;
    QLineEdit* text_;
    QCheckBox* matchCase_;
    QRadioButton* up_;
    QRadioButton* down_;
    QPushButton* findNext_;
    QLabel* result_;
};

// The page's properties: title, address, type and security.
class PagePropertiesDialog : public QDialog {
    Q_OBJECT
public:
    PagePropertiesDialog(QWidget* parent, const QString& title, const QString& address,
                         const QString& type, const QString& security);
};

// Adds the page to the favorites: a name (proposed from the page title) and a folder inside the
// favorites folder, where new folders can be made. Confirming writes an Internet shortcut file
// for the address; a favorite of the same name already there is kept and the new one is named
// " (2)", " (3)"...
class AddFavoriteDialog : public QDialog {
    Q_OBJECT
public:
    AddFavoriteDialog(QWidget* parent, const QString& rootFolder, const QString& name,
                      const QString& url);

    QString Name() const;
    void SetName(const QString& name);
    // The folder the favorite goes into: the selected one, else the favorites folder itself.
    QString SelectedFolder() const;
    // Selects a folder inside the favorites folder; false when it is not there.
    bool SelectFolder(const QString& path);
    // Makes a new folder inside the selected one and selects it; its path, empty on failure.
    QString CreateFolder(const QString& name = QString());
    // The file written when the dialog was confirmed.
    QString WrittenPath() const { return writtenPath_; }

    void accept() override;

private:
    void UpdateButtons();

    QString root_;
    QString url_;
    QString writtenPath_;
    QLineEdit* name_;
    QTreeView* folders_;
    QFileSystemModel* model_;
    QSortFilterProxyModel* tree_;
    QPushButton* ok_;
    QLabel* error_;
};
