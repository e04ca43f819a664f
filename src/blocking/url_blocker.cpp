#include "blocking/url_blocker.h"

#include <QFile>
#include <QFileInfo>
#include <QReadLocker>
#include <QReadWriteLock>
#include <QWriteLocker>

#include <algorithm>
#include <atomic>
#include <memory>

#include "blocking/list_match.h"
#include "blocking/url_block_index.h"
#include "core/folders.h"
#include "core/options.h"
#include "platform/shell/shell_folders.h"

namespace {

const char kBlockFileName[] = "block.dat";

// The list in force and its index, replaced whole; readers take a reference and match without
// the lock.
struct BlockList {
    QStringList lines;
    blocking::TUrlBlockIndex index;
};

QReadWriteLock& ListLock() {
    static QReadWriteLock lock;
    return lock;
}
std::shared_ptr<const BlockList>& ListInForce() {
    static std::shared_ptr<const BlockList> list = std::make_shared<BlockList>();
    return list;
}
QReadWriteLock& SwitchLock() {
    static QReadWriteLock lock;
    return lock;
}
bool& SwitchValue() {
    static bool on = false;
    return on;
}
std::atomic<qint32>& BlockedThisRun() {
    static std::atomic<qint32> count{0};
    return count;
}

std::shared_ptr<const BlockList> CurrentList() {
    QReadLocker locker(&ListLock());
    return ListInForce();
}

const TCVOptions* OptionsOr(const TCVOptions* options) {
    return options ? options : AppOptions();
}

}  // namespace

void SortBlockList(QStringList& lines) {
    std::stable_sort(lines.begin(), lines.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
}

void SetUrlBlockList(const QStringList& lines) {
    // The index is built before the lock is taken: readers never wait for it.
    auto list = std::make_shared<BlockList>();
    list->lines = lines;
    SortBlockList(list->lines);
    list->index = blocking::TUrlBlockIndex(list->lines);
    std::shared_ptr<const BlockList> old;
    {
        QWriteLocker locker(&ListLock());
        old = std::exchange(ListInForce(), std::move(list));
    }
    // The old list is freed here, outside the lock (or by the last request still using it).
}

QStringList UrlBlockList() {
    return CurrentList()->lines;
}

void SetUrlBlockingOn(bool on) {
    QWriteLocker locker(&SwitchLock());
    SwitchValue() = on;
}

bool UrlBlockingOn() {
    QReadLocker locker(&SwitchLock());
    return SwitchValue();
}

qint32 GetUrlsBlockedThisRun() {
    return BlockedThisRun().load();
}

bool BlockUrlRequest(const QString& address) {
    if (!UrlBlockingOn()) return false;
    const std::shared_ptr<const BlockList> list = CurrentList();
    if (list->index.Match(blocking::LowerCaseAZ(address.toUtf8())) != lmBlocked) return false;
    BlockedThisRun().fetch_add(1);
    return true;
}

QString BlockFilePath(const TCVOptions* options) {
    return GetDataFolder(OptionsOr(options)) + QLatin1String(kBlockFileName);
}

QStringList LoadBlockFile(const TCVOptions* options, bool* ok) {
    const QString path = BlockFilePath(options);
    if (!QFileInfo::exists(path)) {
        const QString older = platform::ProgramFolder() + QLatin1String(kBlockFileName);
        const QString seed = WithBackslash(GetDefDataFolder()) + QLatin1String(kBlockFileName);
        if (QFile::exists(older)) {
            // Moved, not copied: the older place is not looked at again.
            if (QFile::copy(older, path)) QFile::remove(older);
        } else if (QFile::exists(seed)) {
            QFile::copy(seed, path);
        }
    }
    TListFileState state = TListFileState::Missing;
    QStringList lines = TCVOptions::ReadUserListFile(path, state);
    if (ok) *ok = state != TListFileState::Unreadable;
    return lines;
}

bool SaveBlockFile(const QStringList& lines, const TCVOptions* options) {
    const TCVOptions* o = OptionsOr(options);
    return o->SaveListFile(BlockFilePath(o), lines);
}

void ApplyUrlBlocking(const TCVOptions* options) {
    SetUrlBlockingOn(OptionsOr(options)->GetBool(TCVBoolOption::UseUrlBlocking));
}

void StartUrlBlocking(const TCVOptions* options) {
    SetUrlBlockList(LoadBlockFile(options));
    ApplyUrlBlocking(options);
}

qint32 UrlBlockTotal(const TCVOptions* options) {
    return OptionsOr(options)->GetInt(TCVIntOption::BlockCount) + GetUrlsBlockedThisRun();
}

void AddUrlsBlockedToStoredCount(TCVOptions* options) {
    TCVOptions* o = options ? options : AppOptions();
    const qint32 blocked = BlockedThisRun().exchange(0);
    o->SetInt(TCVIntOption::BlockCount, o->GetInt(TCVIntOption::BlockCount) + blocked);
}
