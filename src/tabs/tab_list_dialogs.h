#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

// One page of the tab strip as the tab list dialogs show it. The dialogs never touch the tab
// itself: they hand back the pointers of the lines the user ticked, and the tab management acts
// on those still alive (a tab may be swept away while a dialog is up).
struct TTabListLine {
    QPointer<QObject> tab;
    QString caption;         // the caption the strip shows
    QString stickyName;      // the tab's own name; shown instead of the caption when set
    QString address;         // the page's address
    bool isHomeTab = false;  // the DMS tab: never offered for a view
    bool hidden = false;     // waiting for its first navigation; still listed
    bool hideFromCloseAll = false;

    // The text of the tab's line: its sticky name, else its caption.
    QString ShownText() const;
};
using TTabListLines = QVector<TTabListLine>;

// A file-dialog filter written as "description|patterns|description|patterns..." (patterns
// separated by ";") in the form Qt's file dialogs take: "description (p1 p2);;...". The
// everything-pattern "*.*" becomes "*", since file names here need not contain a dot.
QString QtFileFilter(const QString& filter);

// A modal check list of tabs with OK, Cancel, Select All and Deselect All; every line starts
// ticked. Shared by the Close All list and the view tab selection.
class TTabCheckListForm : public QDialog {
    Q_OBJECT
public:
    QListWidget* lstTabs = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdSelectAll = nullptr;
    QPushButton* cmdDeselectAll = nullptr;

    void SelectAll();
    void DeselectAll();
    int LineCount() const;
    bool IsTicked(int line) const;
    void SetTicked(int line, bool ticked);
    QString LineText(int line) const;

protected:
    // Placed in the centre of the screen.
    void showEvent(QShowEvent* event) override;
    // Translated from `section` before any tab line is added, so a caption that happens to look
    // like a placeholder stays as it is.
    TTabCheckListForm(QWidget* owner, const QString& section, const QString& objectName);
    void AddLine(const TTabListLine& line);
    // The tabs of the ticked lines that are still open, in line order; then the list is
    // emptied, as the dialog is done with it.
    QVector<QPointer<QObject>> TakeTickedTabs();

private:
    QVector<QPointer<QObject>> tabs_;
};

// The Close All list: one line per page of the strip in page order, hidden pages and the home
// tab included. OK hands back the ticked tabs to close.
class TfrmCloseAll : public TTabCheckListForm {
    Q_OBJECT
public:
    TfrmCloseAll(QWidget* owner, const TTabListLines& pages);

    // After OK: the ticked tabs that are still open, from the last line to the first, the order
    // in which they are to be remembered and closed. Empty after Cancel.
    QVector<QPointer<QObject>> TabsToClose() const { return toClose_; }

    void accept() override;

private:
    QVector<QPointer<QObject>> toClose_;
};

// The tab selection list for views: every page but the home tab, in page order. OK hands back
// the ticked tabs; the caller marks them for its mode.
class TFlagTabForm : public TTabCheckListForm {
    Q_OBJECT
public:
    enum Mode { AddToView = 0, SaveAsView = 1 };

    TFlagTabForm(QWidget* owner, Mode mode, const TTabListLines& pages);

    Mode mode() const { return mode_; }
    // After OK: the ticked tabs that are still open, in page order. Empty after Cancel.
    QVector<QPointer<QObject>> SelectedTabs() const { return selected_; }

    void accept() override;

    // With only one page (the home tab) there is nothing to choose: the caller shows
    // ShowNoTabsToAdd instead of the list, and saves nothing.
    static bool HasTabsToOffer(int pageCount) { return pageCount > 1; }
    // The notice that the home tab alone cannot make a view, with one OK button.
    static void ShowNoTabsToAdd(QWidget* owner);

private:
    Mode mode_;
    QVector<QPointer<QObject>> selected_;
};

// The Open dialog: an address typed or browsed for, to open in this tab or a new one.
class TfrmOpen : public QDialog {
    Q_OBJECT
public:
    // `typedAddresses`: the address bar's typed-address history, listed in the box.
    TfrmOpen(QWidget* owner, const QStringList& typedAddresses, bool openNewTab);

    QLabel* lblPrompt = nullptr;
    QLabel* lblOpen = nullptr;
    QComboBox* cboAddress = nullptr;
    QCheckBox* chkNewTab = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdBrowse = nullptr;

    // What OK stored: the address text and whether it opens in a new tab.
    QString Address() const { return address_; }
    bool OpenInNewTab() const { return newTab_; }
    // The new-tab box's state now (stored back to the settings whatever the outcome).
    bool NewTabChecked() const;

    // Lets the user pick an existing file; its name becomes the address.
    void Browse();

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateOk();

    QString address_;
    bool newTab_ = false;
};

struct TOpenRequest {
    bool accepted = false;
    QString address;
    bool newTab = false;
};

// Runs the Open dialog with its new-tab box taken from the `OpenNewTab` setting and stores the
// box's state back to that setting whether or not the dialog was confirmed.
TOpenRequest ShowOpenDialog(QWidget* owner, const QStringList& typedAddresses);
