/*
 * Checks popup addresses against the list in memory and keeps the switches and the count of blocks
 * for the run. CheckPopupUrl passes each block on to NotePopupBlocked, which counts it, plays the
 * sound and emits the signals. Without a loaded list the check answers lmNone, so ReloadPopupList
 * has to come first. SaveOnExit writes the state back and drops the list.
 */
#include "blocking/popup_policy.h"

#include "core/folders.h"
#include "core/options.h"
#include "platform/system/sound_player.h"

#include <algorithm>
#include <limits>

PopupPolicy::PopupPolicy(TCVOptions* options, QObject* parent)
    : QObject(parent), options_(options) {
    // The parameter hides the member function of the same name; this-> reaches the function, with
    // its fallback to AppOptions().
    notifyOn_ = this->options()->GetBool(TCVBoolOption::PopupKeeperNotify);
}

TCVOptions* PopupPolicy::options() const {
    return options_ ? options_ : AppOptions();
}

void PopupPolicy::SetPopupListBlocking(bool on) {
    listBlocking_ = on;
    options()->SetBool(TCVBoolOption::UsePopupKeeper, on);
}

void PopupPolicy::SetPopupUnrequestedBlocking(bool on) {
    unrequestedBlocking_ = on;
    options()->SetBool(TCVBoolOption::BlockUnrequested, on);
}

void PopupPolicy::SetPopupBlockSoundOn(bool on) {
    soundOn_ = on;
    options()->SetBool(TCVBoolOption::BlockPlaySound, on);
}

void PopupPolicy::ReloadPopupList() {
    list_ = options()->LoadPopupList(&listReadable_);
}

TListMatch PopupPolicy::CheckPopupUrl(const QString& address) {
    if (!listBlocking_ || !list_) return lmNone;
    const QString lower = blocking::LowerCaseAZ(address);
    const TListMatch result = MatchUrlList(*list_, lower);
    if (result == lmBlocked) NotePopupBlocked(lower);
    return result;
}

void PopupPolicy::NotePopupBlocked(const QString& address, int count) {
    if (count <= 0) return;
    // Counts that come from pages stop at the largest count rather than wrap.
    blockedThisRun_ += std::min(count, std::numeric_limits<qint32>::max() - blockedThisRun_);
    constexpr qint64 kSoundGapMs = 1000;
    // The timer restarts only when a sound is played: blocks at 0, 400 and 1000 ms sound at 0 and
    // 1000.
    if (soundOn_ && (!lastSound_.isValid() || lastSound_.elapsed() >= kSoundGapMs)) {
        lastSound_.start();
        platform::PlaySoundFileAsync(BlockSoundPath());
    }
    emit flashPopupBlocked();
    // One notice at a time: further blocks are counted but not announced until NoticeClosed clears
    // the flag.
    if (notifyOn_ && !noticeOutstanding_) {
        noticeOutstanding_ = true;
        emit noticeRequested(address);
    }
    emit statusChanged();
}

void PopupPolicy::NoticeClosed(bool dontShowAgain) {
    noticeOutstanding_ = false;
    if (dontShowAgain) options()->SetBool(TCVBoolOption::PopupKeeperNotify, false);
    notifyOn_ = !dontShowAgain;
}

QString PopupPolicy::PopupListProposal(const QString& firstPopupUrl, const QString& currentUrl) {
    QString address = firstPopupUrl.isEmpty() ? currentUrl : firstPopupUrl;
    const qsizetype query = address.indexOf(QLatin1Char('?'));
    // "page?id=5" is proposed as "page", which covers every query; a "?" left in an entry would
    // act as a wildcard.
    if (query >= 0) address.truncate(query);
    return address;
}

// Works on the stored list and leaves list_ alone. ReloadPopupList has to follow a successful
// call, or the check misses the entry and SaveOnExit writes the older list over it.
bool PopupPolicy::AddToPopupList(const QString& entry, bool* unreadable) {
    bool readable = true;
    QStringList lines = options()->LoadPopupList(&readable);
    if (unreadable) *unreadable = !readable;
    if (!readable) return false;
    lines << blocking::LowerCaseAZ(entry);
    return options()->SavePopupList(lines);
}

QString PopupPolicy::BlockSoundPath() const {
    const QString sound = options()->GetStr(TCVStrOption::PopupBlockSound);
    if (sound.contains(QLatin1Char('/'))) return sound;
    return WithBackslash(GetSoundsFolder()) + sound;
}

void PopupPolicy::AddBlockedCountToStored() {
    options()->SetInt(TCVIntOption::PopupBlockCount,
                      options()->GetInt(TCVIntOption::PopupBlockCount) + blockedThisRun_);
    // Zeroed so that a second call adds nothing: 40 stored and 3 new give 43 once.
    blockedThisRun_ = 0;
}

void PopupPolicy::SaveOnExit() {
    AddBlockedCountToStored();
    options()->SetBool(TCVBoolOption::UsePopupKeeper, listBlocking_);
    if (list_) {
        // A list that could not be read is not written back, which would replace the file's
        // entries.
        if (listReadable_ && !options()->SavePopupList(*list_)) {
            TCVOptions::ReportFailure(TCVOptions::ListSaveFailedText(GetDataFolder(options()) +
                                                                     QStringLiteral("popup.dat")));
        }
        // With the list gone, later checks answer lmNone and a second call does not save it again.
        list_.reset();
    }
}
