#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "ui/window_services.h"

class QMenu;
class TBrowserTab;
class TTabManager;

// The pages of the last tabs the user closed during this run, newest last: the File menu's
// "Reopen" submenu (`pmFileReopen`) lists them, Ctrl+Q reopens the newest. Nothing of the list
// is written anywhere; it starts empty with every run.
//
// Each entry reads N "=" title "=" address: N is how many entries the list held when it was
// added, the title is the tab's caption trimmed and without "=", the address the tab's location.
class TClosedTabs : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxEntries = 25;
    // The submenu's accelerator characters, one per possible entry, newest first.
    static constexpr const char* kAccelerators = "123456789ABCDEFGHIJKLMNOP";

    // Installs itself as the tab manager's record of closed tabs and fills every Reopen submenu
    // of `window` as it opens.
    explicit TClosedTabs(const TFeatureContext& context);

    // Records the tab about to be closed; blank tabs and tabs without a caption are left out.
    void RememberClosedTab(TBrowserTab* tab);
    // Opens the newest entry in a new tab and takes it off the list; nothing when empty.
    void ReopenLastClosed();
    // Rebuilds the submenu: the entries newest first, or one disabled "(Empty)" item.
    void pmFileReopenClick(QMenu* menu);

    QStringList Entries() const { return entries_; }
    // Forgets every entry (the clean-up's "Last Open Sites").
    void Clear() { entries_.clear(); }

    // The title and the address of an entry.
    static QString TitleOf(const QString& entry);
    static QString AddressOf(const QString& entry);

private:
    void OpenEntryAddress(const QString& address);

    TFeatureContext context_;
    // The window as a widget.
    QWidget* window_;
    TTabManager* tabs_;
    QStringList entries_;
};
