#include "blocking/url_blocker.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QReadLocker>
#include <QReadWriteLock>
#include <QWriteLocker>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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

// A list still being built on a worker thread; it becomes the list in force when a request (or
// anyone else asking for the list) first finds it done.
struct PendingList {
    std::promise<std::shared_ptr<const BlockList>> promise;
    std::shared_future<std::shared_ptr<const BlockList>> result = promise.get_future().share();
};

// Holds the workers' builds back while a test asks for that. Never destroyed, so that it is
// there for any worker whatever the order the process's objects go in.
struct BuildGate {
    std::mutex mutex;
    std::condition_variable opened;
    bool held = false;
};
BuildGate& Gate() {
    static auto* gate = new BuildGate;
    return *gate;
}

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

// The list being built, if any (under ListLock).
std::shared_ptr<PendingList>& Pending() {
    static std::shared_ptr<PendingList> pending;
    return pending;
}

// The threads that build lists, owned here: destroying this stops every build that has not
// begun reading and indexing (its list never comes into force), lets a build under way finish,
// and returns once each thread has ended.
class BuildWorkers {
public:
    BuildWorkers() = default;
    BuildWorkers(const BuildWorkers&) = delete;
    BuildWorkers& operator=(const BuildWorkers&) = delete;

    ~BuildWorkers() {
        {
            BuildGate& gate = Gate();
            std::lock_guard<std::mutex> lock(gate.mutex);
            stopping_ = true;
        }
        Gate().opened.notify_all();
        for (Worker& worker : workers_) worker.thread.join();
    }

    // Runs `work` on a thread of its own.
    void Start(std::function<void()> work) {
        // Threads that have ended are joined here, so they do not pile up over a long run.
        std::erase_if(workers_, [](Worker& worker) {
            if (!worker.ended->load()) return false;
            worker.thread.join();
            return true;
        });
        auto ended = std::make_shared<std::atomic<bool>>(false);
        std::thread thread([ended, work = std::move(work)] {
            work();
            ended->store(true);
        });
        workers_.push_back({std::move(thread), std::move(ended)});
    }

    // Waits while a test holds the builds back; false when the builds are being stopped.
    bool PassGate() const {
        BuildGate& gate = Gate();
        std::unique_lock<std::mutex> lock(gate.mutex);
        gate.opened.wait(lock, [&] { return !gate.held || stopping_; });
        return !stopping_;
    }

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    std::vector<Worker> workers_;
    std::atomic<bool> stopping_{false};
};

// The builds of this run (made with the first one), and the lock for starting and stopping them.
std::mutex& WorkersMutex() {
    static std::mutex mutex;
    return mutex;
}
std::unique_ptr<BuildWorkers>& Workers() {
    static std::unique_ptr<BuildWorkers> workers;
    return workers;
}

std::shared_ptr<const BlockList> CurrentList() {
    for (;;) {
        std::shared_ptr<PendingList> pending;
        std::shared_future<std::shared_ptr<const BlockList>> result;
        {
            QReadLocker locker(&ListLock());
            if (!Pending()) return ListInForce();
            pending = Pending();
            result = pending->result;
        }
        // A list is still being built: nobody is answered from the one it replaces, so a request
        // made early at start-up waits here rather than passing unchecked.
        std::shared_ptr<const BlockList> built = result.get();
        QWriteLocker locker(&ListLock());
        // Unless a newer list took its place meanwhile, the built one is now in force. A build
        // that was stopped gives none: the list in force stays.
        if (Pending() == pending) {
            if (built) ListInForce() = std::move(built);
            Pending().reset();
        }
    }
}

std::shared_ptr<const BlockList> BuildList(QStringList lines) {
    auto list = std::make_shared<BlockList>();
    list->lines = std::move(lines);
    SortBlockList(list->lines);
    list->index = blocking::TUrlBlockIndex(list->lines);
    return list;
}

// Makes the list `lines()` gives on a worker thread, and makes it the list in force once a
// request finds it done; until then requests wait for it.
void BuildInBackground(std::function<QStringList()> lines) {
    auto pending = std::make_shared<PendingList>();
    {
        QWriteLocker locker(&ListLock());
        Pending() = pending;
    }
    std::lock_guard<std::mutex> lock(WorkersMutex());
    if (!Workers()) Workers() = std::make_unique<BuildWorkers>();
    BuildWorkers* workers = Workers().get();
    // The worker shares nothing with the rest of the program but the promise it keeps alive, the
    // gate that is never destroyed and the owner that outlives it.
    workers->Start([workers, pending, lines = std::move(lines)] {
        try {
            pending->promise.set_value(workers->PassGate() ? BuildList(lines()) : nullptr);
        } catch (...) {
            pending->promise.set_exception(std::current_exception());
        }
    });
}

const TCVOptions* OptionsOr(const TCVOptions* options) {
    return options ? options : AppOptions();
}

}  // namespace

namespace {

// The same order as QString::compare without regard to case, with plain ASCII (nearly every
// block list line) compared here: Qt's general comparison folds every character through the
// Unicode tables, which makes it most of the time a long list takes.
bool LessIgnoringCase(const QString& a, const QString& b) {
    const QChar* p = a.constData();
    const QChar* q = b.constData();
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = p[i].unicode();
        char16_t d = q[i].unicode();
        if (c >= 0x80 || d >= 0x80) return a.compare(b, Qt::CaseInsensitive) < 0;
        if (c >= 'A' && c <= 'Z') c = char16_t(c + 32);
        if (d >= 'A' && d <= 'Z') d = char16_t(d + 32);
        if (c != d) return c < d;
    }
    return a.size() < b.size();
}

}  // namespace

void SortBlockList(QStringList& lines) {
    // The program writes the list in this order, so a stored list mostly needs no sorting.
    if (std::is_sorted(lines.begin(), lines.end(), LessIgnoringCase)) return;
    std::stable_sort(lines.begin(), lines.end(), LessIgnoringCase);
}

void SetUrlBlockList(const QStringList& lines) {
    // The index is built before the lock is taken: readers never wait for it.
    std::shared_ptr<const BlockList> list = BuildList(lines);
    std::shared_ptr<const BlockList> old;
    std::shared_ptr<PendingList> replaced;
    {
        QWriteLocker locker(&ListLock());
        old = std::exchange(ListInForce(), std::move(list));
        // A list still being built is older than this one and never comes into force.
        replaced = std::exchange(Pending(), nullptr);
    }
    // The old list is freed here, outside the lock (or by the last request still using it).
}

void SetUrlBlockListInBackground(QStringList lines) {
    BuildInBackground([lines = std::move(lines)]() mutable { return std::move(lines); });
}

void StopUrlBlockListBuilds() {
    std::unique_ptr<BuildWorkers> workers;
    {
        std::lock_guard<std::mutex> lock(WorkersMutex());
        workers = std::move(Workers());
    }
    // Joined outside the lock: a build that finishes meanwhile never needs it.
    workers.reset();
}

void HoldUrlBlockListBuildsForTesting(bool hold) {
    BuildGate& gate = Gate();
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.held = hold;
    }
    gate.opened.notify_all();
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

namespace {

// The block file's path, once an older file beside the program or the "DefData" copy has been
// put there when the data folder had none. Either is read as every list is, on the way to the
// window: one that is no usable file (a pipe, a device, a huge file) is told and left, and the
// start goes on without it.
QString PrepareBlockFile(const TCVOptions* options) {
    const QString path = BlockFilePath(options);
    // Whatever is there, even a dangling link, is the user's and is not replaced.
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink()) return path;
    const QString older = platform::ProgramFolder() + QLatin1String(kBlockFileName);
    if (QFileInfo(older).exists()) {
        // Moved, not copied: the older place is not looked at again.
        if (CopyDataFile(older, path)) {
            QFile::remove(older);
            return path;
        }
    }
    const QString seed = GetDefaultListPath(QLatin1String(kBlockFileName));
    if (QFileInfo(seed).exists()) CopyDataFile(seed, path);
    return path;
}

}  // namespace

QStringList LoadBlockFile(const TCVOptions* options, bool* ok) {
    TListFileState state = TListFileState::Missing;
    QStringList lines = TCVOptions::ReadUserListFile(PrepareBlockFile(options), state);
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

namespace {

// Reads and indexes the block file on a worker thread.
void BuildBlockFileInBackground(const TCVOptions* options) {
    BuildInBackground([path = PrepareBlockFile(options)] {
        TListFileState state = TListFileState::Missing;
        QStringList lines = TCVOptions::ReadListFile(path, &state);
        if (state == TListFileState::Unreadable) {
            // Told on the program's own thread, the way every unreadable list is told.
            if (QCoreApplication* app = QCoreApplication::instance()) {
                QMetaObject::invokeMethod(
                    app,
                    [path] {
                        TListFileState again = TListFileState::Missing;
                        TCVOptions::ReadUserListFile(path, again);
                    },
                    Qt::QueuedConnection);
            }
        }
        return lines;
    });
}

// A build started ahead of the window that its StartUrlBlocking has not taken over yet.
bool& EarlyStartWaiting() {
    static bool waiting = false;
    return waiting;
}

}  // namespace

void StartUrlBlockingEarly(const TCVOptions* options) {
    BuildBlockFileInBackground(OptionsOr(options));
    EarlyStartWaiting() = true;
}

void StartUrlBlocking(const TCVOptions* options) {
    // A long list takes a while to read and index; that happens beside the window being built,
    // or from before it when the program's start has already set it going.
    if (!std::exchange(EarlyStartWaiting(), false)) BuildBlockFileInBackground(OptionsOr(options));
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
