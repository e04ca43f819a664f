#pragma once

// The popup policy: the popup list, its switches and the count of blocked popups. The browser
// tab puts the first address of a pending popup tab to `CheckPopupUrl`; a blocked popup is
// counted and its sound played here, while the status picture and the notice are the window's,
// asked for through signals in the order they happen.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

#include "blocking/list_match.h"

class TCVOptions;

class PopupPolicy : public QObject {
    Q_OBJECT
public:
    // `options` defaults to AppOptions(). Every run starts with the three switches off, no list
    // loaded and nothing counted; the notice follows the stored "PopupKeeperNotify".
    explicit PopupPolicy(TCVOptions* options = nullptr, QObject* parent = nullptr);

    // --- Switches. The setters store the option they belong to as well. ---
    bool PopupListBlocking() const { return listBlocking_; }
    void SetPopupListBlocking(bool on);  // "UsePopupKeeper"
    bool PopupUnrequestedBlocking() const { return unrequestedBlocking_; }
    void SetPopupUnrequestedBlocking(bool on);  // "BlockUnrequested"
    bool PopupBlockSoundOn() const { return soundOn_; }
    void SetPopupBlockSoundOn(bool on);  // "BlockPlaySound"
    // Whether a blocked popup is announced with a notice (not stored here: the options dialog
    // stores it itself, the notice's own box through NoticeClosed).
    bool PopupNotifyOn() const { return notifyOn_; }
    void SetPopupNotifyOn(bool on) {
        notifyOn_ = on;
        noticeOutstanding_ = false;
    }

    qint32 PopupsBlockedThisRun() const { return blockedThisRun_; }

    // --- The list ---
    bool IsPopupListLoaded() const { return list_.has_value(); }
    QStringList PopupList() const { return list_.value_or(QStringList()); }
    // Replaces the list in memory with the one on disk (loading it for the first time).
    void ReloadPopupList();

    // The check of a pending popup tab's first address. With list blocking off, or before the
    // list has been loaded in this run, nothing is blocked.
    TListMatch CheckPopupUrl(const QString& address);
    // One blocked popup (or `count` blocked together): counted, the sound played, then the
    // picture and the notice asked for. A page that opens windows in a loop gets one notice until
    // it is closed, and one sound a second at most; every block is still counted and flashed.
    void NotePopupBlocked(const QString& address, int count = 1);
    // The notice has closed; with its "don't show again" box ticked no further notice is shown
    // and the stored choice is cleared.
    void NoticeClosed(bool dontShowAgain);

    // The address "Add to PopupKeeper" proposes for a tab: its first popup address, else its
    // current one, cut at the first "?".
    static QString PopupListProposal(const QString& firstPopupUrl, const QString& currentUrl);
    // Appends `entry` lower-cased to the popup file; false when it could not be saved. A popup
    // file that is there but cannot be read is left as it is (false, `unreadable` set; the
    // loader has reported it). The list in memory is not touched (the caller reloads it).
    bool AddToPopupList(const QString& entry, bool* unreadable = nullptr);

    // The sound file to play: "PopupBlockSound", looked up in "Sounds" when it names no folder.
    QString BlockSoundPath() const;

    // Adds this run's blocks to the stored "PopupBlockCount" and starts counting again at 0.
    void AddBlockedCountToStored();
    // At exit: the count stored, "UsePopupKeeper" written from the list switch, a loaded list
    // written back to the popup file and freed (not one that stands for a file that could not
    // be read: that file stays as it is).
    void SaveOnExit();

signals:
    // Show the blocked-popup picture in the status bar for a second.
    void flashPopupBlocked();
    // Show the notice for the blocked address (empty for an unrequested popup); answer with
    // NoticeClosed.
    void noticeRequested(const QString& address);
    // The status bar's indicators have changed.
    void statusChanged();

private:
    TCVOptions* options() const;

    TCVOptions* options_;
    bool listBlocking_ = false;
    bool unrequestedBlocking_ = false;
    bool soundOn_ = false;
    bool notifyOn_ = false;
    bool noticeOutstanding_ = false;
    QElapsedTimer lastSound_;
    qint32 blockedThisRun_ = 0;
    std::optional<QStringList> list_;
    bool listReadable_ = true;
};
