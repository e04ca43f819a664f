#include "platform/registry/registry_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/registry/registry_hive_file.h"
#include "platform/registry/registry_sync.h"
#include "platform/registry/registry_tree.h"
#include "platform/system/bounded_file.h"

namespace platform {

using registry_detail::ChangeCounters;
using registry_detail::clockNs;
using registry_detail::FileStamp;
using registry_detail::HiveLock;
using registry_detail::moveAside;
using registry_detail::ReadResult;
using registry_detail::readWholeFile;
using registry_detail::RegKey;

namespace {

constexpr int kHiveCount = 3;
const char* const kHiveFileNames[kHiveCount] = {"HKCU.json", "HKLM.json", "HKCR.json"};
const char* const kHiveNames[kHiveCount] = {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                            "HKEY_CLASSES_ROOT"};

// Other instances announce their writes through shared change counters, so a read needs no
// system call. A file changed by anything else (an editor) is noticed by a stat this often.
constexpr qint64 kRecheckIntervalNs = 1'000'000'000;
// File times come from a clock that ticks in steps of a few milliseconds: a file whose time
// is this close to the moment it was read may change again without its time changing.
constexpr qint64 kRacyMarginNs = 50'000'000;
constexpr size_t kMaxUndelivered = 32;

void report(const QString& message) {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
}

}  // namespace

struct RegistryStore::Impl {
    struct HiveState {
        RegKey root;
        bool loaded = false;  // `root` reflects the file as it was at `stamp`
        QByteArray raw;       // the file's bytes `root` was made from; empty when no file
        FileStamp stamp;
        bool racy = false;
        bool damagedInPlace = false;  // a damaged file that could not be moved aside
        quint64 seenCounter = 0;
        qint64 nextCheckNs = 0;
    };

    QString folder;
    QStringList systemFolders;
    RegKey systemRoots[kHiveCount];
    bool systemLoaded = false;
    QByteArray counterPath;
    QString filePaths[kHiveCount];
    QByteArray nativePaths[kHiveCount];
    HiveState hives[kHiveCount];
    ChangeCounters counters;
    qint64 nextCounterCheckNs = 0;
    QMutex mutex;
    ProblemReceiver receiver;
    std::vector<RegistryProblem> undelivered;
    QStringList told;  // problems told that last: kind|path|reason

    Impl(const QString& dir, const QStringList& system)
        : folder(QDir::cleanPath(dir)), systemFolders(system) {
        counterPath = QFile::encodeName(folder + QStringLiteral("/.changes"));
        for (int h = 0; h < kHiveCount; ++h) {
            filePaths[h] = folder + QLatin1Char('/') + QLatin1String(kHiveFileNames[h]);
            nativePaths[h] = QFile::encodeName(filePaths[h]);
        }
    }

    void install(int h, RegKey&& root, const QByteArray& bytes, const FileStamp& stamp,
                 qint64 readAtNs, quint64 counter) {
        HiveState& s = hives[h];
        s.root = std::move(root);
        s.raw = bytes;
        s.loaded = true;
        s.damagedInPlace = false;
        noteVersion(h, stamp, readAtNs, counter);
    }

    void noteVersion(int h, const FileStamp& stamp, qint64 readAtNs, quint64 counter) {
        HiveState& s = hives[h];
        s.stamp = stamp;
        s.racy = stamp.exists && stamp.modifiedNs >= readAtNs - kRacyMarginNs;
        s.seenCounter = counter;
    }

    void forget(int h) {
        HiveState& s = hives[h];
        s.root = RegKey();
        s.raw.clear();
        s.loaded = false;
        s.damagedInPlace = false;
    }

    // Maps the change counters once the folder exists, and again when their file was replaced.
    void checkCounters(bool createFolder) {
        const qint64 now = clockNs(CLOCK_MONOTONIC_COARSE);
        if (!createFolder && now < nextCounterCheckNs) return;
        nextCounterCheckNs = now + kRecheckIntervalNs;
        if (counters.isCurrent(counterPath)) return;
        if (createFolder || QFileInfo::exists(folder)) counters.map(counterPath);
    }

    bool ensureFolder() {
        if (QFileInfo(folder).isDir()) return true;
        if (!QDir().mkpath(folder)) return false;
        // Settings are the user's own business.
        QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return true;
    }

    // Brings the hive up to date for a read. Cheap when nothing changed: one atomic load.
    void refresh(int h) {
        HiveState& s = hives[h];
        if (s.loaded && counters.isMapped()) {
            const quint64 counter = counters.load(h);
            if (counter == s.seenCounter && clockNs(CLOCK_MONOTONIC_COARSE) < s.nextCheckNs) return;
            if (counter != s.seenCounter) {
                reload(h, true);
                return;
            }
        }
        checkCounters(false);
        reload(h, false);
    }

    // Re-reads the hive file when it differs from what `root` was made from.
    void reload(int h, bool knownChanged) {
        HiveState& s = hives[h];
        s.nextCheckNs = clockNs(CLOCK_MONOTONIC_COARSE) + kRecheckIntervalNs;
        // Taken before the file is read: a write after this moment bumps it again.
        const quint64 counter = counters.load(h);
        if (!knownChanged && s.loaded && !s.racy && FileStamp::ofPath(nativePaths[h]) == s.stamp) {
            s.seenCounter = counter;
            return;
        }
        QByteArray bytes;
        FileStamp stamp;
        QString why;
        const qint64 readAt = clockNs(CLOCK_REALTIME);
        const ReadResult result = readWholeFile(nativePaths[h], bytes, stamp, &why);
        if (result == ReadResult::Failed) {
            // Keep what we have; the next read tries again.
            tell(RegistryProblem::Kind::Unreadable, h, why);
            return;
        }
        if (result == ReadResult::Read && s.loaded && !s.damagedInPlace && bytes == s.raw) {
            noteVersion(h, stamp, readAt, counter);
            return;
        }
        RegKey fresh;
        if (result == ReadResult::Missing ||
            (result == ReadResult::Read && registry_detail::parseHive(bytes, fresh, nullptr))) {
            clearTold(h);
            install(h, std::move(fresh), bytes, stamp, readAt, counter);
            return;
        }
        // Damaged: deal with it under the lock, so that only one instance moves it aside.
        HiveLock lock(filePaths[h] + QStringLiteral(".lock"));
        if (lock.acquire())
            syncLocked(h, false);
        else
            forget(h);
    }

    // With the hive's lock held: makes `root` match the file. False when the file cannot be
    // read, or (for a write) when a file that cannot be used could not be moved out of the way.
    bool syncLocked(int h, bool forWrite) {
        HiveState& s = hives[h];
        const quint64 counter = counters.load(h);
        QByteArray bytes;
        FileStamp stamp;
        QString why;
        const qint64 readAt = clockNs(CLOCK_REALTIME);
        const ReadResult result = readWholeFile(nativePaths[h], bytes, stamp, &why);
        if (result == ReadResult::Failed) {
            tell(RegistryProblem::Kind::Unreadable, h, why);
            return false;
        }
        if (result == ReadResult::Read && s.loaded && !s.damagedInPlace && bytes == s.raw) {
            noteVersion(h, stamp, readAt, counter);
            return true;
        }
        RegKey fresh;
        if (result == ReadResult::Missing ||
            (result == ReadResult::Read && registry_detail::parseHive(bytes, fresh, &why))) {
            clearTold(h);
            install(h, std::move(fresh), bytes, stamp, readAt, counter);
            return true;
        }
        const QString aside = moveAside(filePaths[h]);
        if (!aside.isEmpty()) {
            tell(RegistryProblem::Kind::SetAside, h, why, aside);
            install(h, RegKey(), QByteArray(), FileStamp(), readAt, counters.bump(h));
            return true;
        }
        tell(RegistryProblem::Kind::KeptInPlace, h, why);
        if (result != ReadResult::Read) stamp = FileStamp::ofPath(nativePaths[h]);
        install(h, RegKey(), bytes, stamp, readAt, counter);
        s.damagedInPlace = true;
        return !forWrite;
    }

    // Puts `from` over `into`: its values replace those of the same name, its locks count.
    static void mergeSystem(RegKey& into, const RegKey& from) {
        for (const auto& [name, data] : from.values) {
            into.setValue(name, data);
            if (from.isLocked(name))
                into.lockedValues.insert_or_assign(name, true);
            else
                into.lockedValues.erase(name);
        }
        for (const auto& child : from.children) mergeSystem(*into.ensureChild(child->name), *child);
    }

    // Reads the administrator's hives once. The least important folder is read first, so the
    // more important ones overwrite it.
    void ensureSystem() {
        if (systemLoaded) return;
        systemLoaded = true;
        for (auto folderIt = systemFolders.crbegin(); folderIt != systemFolders.crend();
             ++folderIt) {
            for (int h = 0; h < kHiveCount; ++h) {
                const QString path = QDir::cleanPath(*folderIt + QLatin1Char('/') +
                                                     QLatin1String(kHiveFileNames[h]));
                QByteArray bytes;
                const FileReadResult read = ReadRegularFile(path, kMaxHiveFileBytes, bytes);
                if (read.status == FileReadStatus::Missing) continue;
                QString why = read.reason;
                RegKey parsed;
                if (read.status == FileReadStatus::Read &&
                    registry_detail::parseHive(bytes, parsed, &why)) {
                    mergeSystem(systemRoots[h], parsed);
                    continue;
                }
                RegistryProblem problem{
                    RegistryProblem::Kind::SystemIgnored, Hive(h), path, {}, why};
                if (!receiver) report(describe(problem));
                if (undelivered.size() < kMaxUndelivered) undelivered.push_back(std::move(problem));
            }
        }
    }

    // With the mutex held.
    bool isLockedHeld(int h, const QString& key, const QString& name) {
        ensureSystem();
        const RegKey* found = registry_detail::findKey(systemRoots[h], key);
        return found && found->isLocked(name) && found->value(name);
    }

    bool isLocked(int h, const QString& key, const QString& name) {
        bool locked = false;
        {
            QMutexLocker locker(&mutex);
            locked = isLockedHeld(h, key, name);
        }
        deliver();
        return locked;
    }

    // Records a problem for the receiver. Those that persist (a file that stays unreadable or
    // in place) are told once for as long as they last.
    void tell(RegistryProblem::Kind kind, int h, const QString& why,
              const QString& keptAs = QString()) {
        if (kind != RegistryProblem::Kind::SetAside) {
            const QString key = QString::number(int(kind)) + QLatin1Char('|') + filePaths[h] +
                                QLatin1Char('|') + why;
            if (told.contains(key)) return;
            told << key;
        }
        RegistryProblem problem{kind, Hive(h), filePaths[h], keptAs, why};
        // Standard error has it at once; a receiver set later still gets the first few.
        if (!receiver) report(describe(problem));
        if (undelivered.size() < kMaxUndelivered) undelivered.push_back(std::move(problem));
    }

    // The hive can be read again: a later failure is news.
    void clearTold(int h) {
        told.removeIf([&](const QString& key) {
            return key.section(QLatin1Char('|'), 1, 1) == filePaths[h];
        });
    }

    static QString describe(const RegistryProblem& p) {
        const QString path = QDir::toNativeSeparators(p.path);
        switch (p.kind) {
            case RegistryProblem::Kind::SetAside:
                return QStringLiteral(
                           "Brisklet: the settings file \"%1\" could not be used (%2); "
                           "it was kept as \"%3\" and these settings start from their "
                           "defaults.")
                    .arg(path, p.reason, QDir::toNativeSeparators(p.keptAs));
            case RegistryProblem::Kind::KeptInPlace:
                return QStringLiteral(
                           "Brisklet: the settings file \"%1\" could not be used (%2) "
                           "and could not be moved aside; these settings start from "
                           "their defaults and are not saved until it is removed.")
                    .arg(path, p.reason);
            case RegistryProblem::Kind::Unreadable:
                return QStringLiteral(
                           "Brisklet: the settings file \"%1\" could not be read (%2); "
                           "these settings are not saved meanwhile.")
                    .arg(path, p.reason);
            case RegistryProblem::Kind::NotWritable:
                return QStringLiteral("Brisklet: settings cannot be saved to \"%1\" (%2).")
                    .arg(path, p.reason);
            case RegistryProblem::Kind::SystemIgnored:
                return QStringLiteral(
                           "Brisklet: the administrator's settings file \"%1\" could not be "
                           "used (%2); it is left out.")
                    .arg(path, p.reason);
        }
        return QString();
    }

    // Hands the problems met so far to the receiver. Called with the mutex not held.
    void deliver() {
        std::vector<RegistryProblem> problems;
        ProblemReceiver to;
        {
            QMutexLocker locker(&mutex);
            if (!receiver || undelivered.empty()) return;
            problems.swap(undelivered);
            to = receiver;
        }
        for (const RegistryProblem& problem : problems) to(problem);
    }

    // Runs `change` on the hive under the shared lock and writes the file when it changed
    // something. `change` returns the operation's answer and sets `changed`.
    template <typename Change>
    bool write(int h, Change&& change) {
        bool answer = false;
        {
            QMutexLocker locker(&mutex);
            answer = writeLocked(h, std::forward<Change>(change));
        }
        deliver();
        return answer;
    }

    template <typename Change>
    bool writeLocked(int h, Change&& change) {
        if (!QFileInfo(folder).isDir()) {
            // Nothing stored yet: a change that changes nothing creates no files.
            RegKey empty;
            bool changed = false;
            const bool answer = change(empty, changed);
            if (!changed) return answer;
        }
        if (!ensureFolder()) return false;
        checkCounters(true);
        HiveLock lock(filePaths[h] + QStringLiteral(".lock"));
        if (!lock.acquire() || !syncLocked(h, true)) return false;
        HiveState& s = hives[h];
        bool changed = false;
        const bool answer = change(s.root, changed);
        if (!changed) return answer;
        const QByteArray bytes =
            registry_detail::serializeHive(s.root, QLatin1String(kHiveNames[h]));
        QSaveFile file(filePaths[h]);
        // Unbuffered, so that a short write (disk full, size limit) shows here: a buffered one
        // can fail at commit() without commit() noticing, putting a cut file in place.
        // commit() flushes the new file to disk before it replaces the old one.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
            file.write(bytes) != bytes.size() || !file.flush() || file.size() != bytes.size() ||
            !file.commit()) {
            file.cancelWriting();
            forget(h);  // the file still holds the old hive; read it again
            return false;
        }
        const FileStamp stamp = FileStamp::ofPath(nativePaths[h]);
        s.raw = bytes;
        noteVersion(h, stamp, clockNs(CLOCK_REALTIME), counters.bump(h));
        return answer;
    }

    // Runs `look` on the user's hive, brought up to date, and the administrator's, under the
    // mutex.
    template <typename Look>
    auto read(int h, Look&& look) {
        std::optional<decltype(look(hives[h].root, systemRoots[h]))> answer;
        {
            QMutexLocker locker(&mutex);
            ensureSystem();
            refresh(h);
            answer.emplace(look(hives[h].root, systemRoots[h]));
        }
        deliver();
        return std::move(*answer);
    }
};

RegistryStore::RegistryStore(const QString& folder, const QStringList& systemFolders)
    : d_(std::make_unique<Impl>(folder, systemFolders)) {}

RegistryStore::~RegistryStore() = default;

namespace {
QMutex& instanceMutex() {
    static QMutex mutex;
    return mutex;
}
std::atomic<RegistryStore*> theInstance{nullptr};
}  // namespace

RegistryStore& RegistryStore::instance() {
    if (RegistryStore* store = theInstance.load(std::memory_order_acquire)) return *store;
    QMutexLocker locker(&instanceMutex());
    if (RegistryStore* store = theInstance.load(std::memory_order_acquire)) return *store;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // XDG base directory rules: a relative path is to be ignored.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    auto* store =
        new RegistryStore(config + QStringLiteral("/brisklet/registry"), SystemSettingsFolders());
    theInstance.store(store, std::memory_order_release);
    return *store;
}

void RegistryStore::resetInstance() {
    QMutexLocker locker(&instanceMutex());
    delete theInstance.exchange(nullptr, std::memory_order_acq_rel);
}

QString RegistryStore::folder() const {
    return d_->folder;
}

QString RegistryStore::hiveFilePath(Hive hive) const {
    return d_->filePaths[int(hive)];
}

QStringList RegistryStore::systemFolders() const {
    return d_->systemFolders;
}

QStringList RegistryStore::SystemSettingsFolders() {
    QStringList folders;
    // XDG base directory rules: relative entries are ignored; unset or empty means /etc/xdg.
    for (const QString& dir :
         qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir))
            folders << QDir::cleanPath(dir + QStringLiteral("/Marrowby/brisk"));
    }
    if (folders.isEmpty()) folders << QStringLiteral("/etc/xdg/Marrowby/brisk");
    folders.removeDuplicates();
    return folders;
}

bool RegistryStore::isLocked(Hive hive, const QString& key, const QString& name) {
    return d_->isLocked(int(hive), key, name);
}

bool RegistryStore::keyExists(Hive hive, const QString& key) {
    return d_->read(int(hive), [&key](const RegKey& root, const RegKey& system) {
        return registry_detail::findKey(root, key) != nullptr ||
               registry_detail::findKey(system, key) != nullptr;
    });
}

bool RegistryStore::createKey(Hive hive, const QString& key) {
    return d_->write(int(hive), [&key](RegKey& root, bool& changed) {
        const bool missing = registry_detail::findKey(root, key) == nullptr;
        const bool made = registry_detail::ensureKey(root, key) != nullptr;
        changed = missing && made;
        return made;
    });
}

bool RegistryStore::deleteKey(Hive hive, const QString& key) {
    // Only the user's part goes; what the administrator set up stays visible.
    return d_->write(int(hive), [&key](RegKey& root, bool& changed) {
        // The hive's root cannot be deleted; its parent is the one that loses the key.
        RegKey* parent = &root;
        QStringView last;
        registry_detail::forEachPathName(key, [&](QStringView name) {
            if (!last.isNull()) parent = parent ? parent->child(last) : nullptr;
            last = name;
            return true;
        });
        changed = parent && !last.isNull() && parent->removeChild(last);
        return changed;
    });
}

QStringList RegistryStore::subKeyNames(Hive hive, const QString& key) {
    return d_->read(int(hive), [&key](const RegKey& root, const RegKey& system) {
        const RegKey* own = registry_detail::findKey(root, key);
        const RegKey* admin = registry_detail::findKey(system, key);
        QStringList names = own ? own->sortedChildNames() : QStringList();
        if (!admin) return names;
        for (const QString& name : admin->sortedChildNames()) {
            if (!own || !own->child(name)) names << name;
        }
        std::sort(names.begin(), names.end(), registry_detail::lessIgnoringCase);
        return names;
    });
}

QStringList RegistryStore::valueNames(Hive hive, const QString& key) {
    return d_->read(int(hive), [&key](const RegKey& root, const RegKey& system) {
        const RegKey* own = registry_detail::findKey(root, key);
        const RegKey* admin = registry_detail::findKey(system, key);
        QStringList names = own ? own->valueNames() : QStringList();
        if (!admin) return names;
        for (const QString& name : admin->valueNames()) {
            if (!own || !own->value(name)) names << name;
        }
        return names;
    });
}

namespace {

// The value as the user sees it: the administrator's when locked, else the user's, else the
// administrator's default.
const RegValue* EffectiveValue(const RegKey& root, const RegKey& system, const QString& key,
                               const QString& name) {
    const RegKey* admin = registry_detail::findKey(system, key);
    const RegValue* adminValue = admin ? admin->value(name) : nullptr;
    if (adminValue && admin->isLocked(name)) return adminValue;
    const RegKey* own = registry_detail::findKey(root, key);
    const RegValue* ownValue = own ? own->value(name) : nullptr;
    return ownValue ? ownValue : adminValue;
}

}  // namespace

bool RegistryStore::valueExists(Hive hive, const QString& key, const QString& name) {
    return d_->read(int(hive), [&](const RegKey& root, const RegKey& system) {
        return EffectiveValue(root, system, key, name) != nullptr;
    });
}

std::optional<RegValue> RegistryStore::value(Hive hive, const QString& key, const QString& name) {
    return d_->read(int(hive),
                    [&](const RegKey& root, const RegKey& system) -> std::optional<RegValue> {
                        const RegValue* data = EffectiveValue(root, system, key, name);
                        return data ? std::optional(*data) : std::nullopt;
                    });
}

bool RegistryStore::setValue(Hive hive, const QString& key, const QString& name,
                             const RegValue& value) {
    if (isLocked(hive, key, name)) return false;
    return d_->write(int(hive), [&](RegKey& root, bool& changed) {
        const bool keyMissing = registry_detail::findKey(root, key) == nullptr;
        RegKey* target = registry_detail::ensureKey(root, key);
        if (!target) return false;
        changed = target->setValue(name, value) || keyMissing;
        return true;
    });
}

bool RegistryStore::deleteValue(Hive hive, const QString& key, const QString& name) {
    if (isLocked(hive, key, name)) return false;
    return d_->write(int(hive), [&](RegKey& root, bool& changed) {
        RegKey* found = registry_detail::findKey(root, key);
        changed = found && found->removeValue(name);
        return changed;
    });
}

bool RegistryStore::setValues(Hive hive, const QString& key,
                              const std::vector<std::pair<QString, RegValue>>& values) {
    for (const auto& entry : values) {
        if (isLocked(hive, key, entry.first)) return false;
    }
    return d_->write(int(hive), [&](RegKey& root, bool& changed) {
        if (values.empty()) return true;
        const bool keyMissing = registry_detail::findKey(root, key) == nullptr;
        RegKey* target = registry_detail::ensureKey(root, key);
        if (!target) return false;
        changed = keyMissing;
        for (const auto& [name, value] : values) changed = target->setValue(name, value) || changed;
        return true;
    });
}

quint64 RegistryStore::changeCount(Hive hive) {
    QMutexLocker locker(&d_->mutex);
    d_->checkCounters(false);
    return d_->counters.load(int(hive));
}

bool RegistryStore::checkCanSave(Hive hive) {
    const int h = int(hive);
    bool canSave = true;
    {
        QMutexLocker locker(&d_->mutex);
        QString why;
        if (!d_->ensureFolder()) {
            why = QStringLiteral("the folder \"%1\" cannot be made")
                      .arg(QDir::toNativeSeparators(d_->folder));
        } else if (::access(QFile::encodeName(d_->folder).constData(), W_OK | X_OK) != 0) {
            why = QString::fromLocal8Bit(std::strerror(errno));
        } else {
            const QByteArray lockPath =
                QFile::encodeName(d_->filePaths[h] + QStringLiteral(".lock"));
            const int fd =
                ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
            if (fd < 0)
                why = QString::fromLocal8Bit(std::strerror(errno));
            else
                ::close(fd);
        }
        if (!why.isEmpty()) {
            canSave = false;
            d_->tell(RegistryProblem::Kind::NotWritable, h, why);
        }
    }
    d_->deliver();
    return canSave;
}

void RegistryStore::setProblemReceiver(ProblemReceiver receiver) {
    {
        QMutexLocker locker(&d_->mutex);
        d_->receiver = std::move(receiver);
        // Without a receiver they went to standard error when they were met.
        if (!d_->receiver) d_->undelivered.clear();
    }
    d_->deliver();
}

std::optional<QString> RegistryStore::stringValue(Hive hive, const QString& key,
                                                  const QString& name) {
    return d_->read(
        int(hive), [&](const RegKey& root, const RegKey& system) -> std::optional<QString> {
            const RegValue* data = EffectiveValue(root, system, key, name);
            if (!data || (data->type != RegType::String && data->type != RegType::ExpandString))
                return std::nullopt;
            return data->text;
        });
}

}  // namespace platform
