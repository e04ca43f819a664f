#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

// The three hives the program and the engine keep settings in.
enum class Hive { CurrentUser, LocalMachine, ClassesRoot };

enum class RegType { String, ExpandString, Binary, DWord };

struct RegValue {
    RegType type = RegType::String;
    QString text;        // String and ExpandString
    QByteArray bytes;    // Binary
    quint32 number = 0;  // DWord

    static RegValue fromString(const QString& s) { return {RegType::String, s, {}, 0}; }
    static RegValue fromExpandString(const QString& s) { return {RegType::ExpandString, s, {}, 0}; }
    static RegValue fromBinary(const QByteArray& b) { return {RegType::Binary, {}, b, 0}; }
    static RegValue fromDWord(quint32 n) { return {RegType::DWord, {}, {}, n}; }
    bool operator==(const RegValue&) const = default;
};

// Something the store met with a hive file that the user should hear of.
struct RegistryProblem {
    enum class Kind {
        SetAside,       // the file could not be used whole; it was renamed to `keptAs`
        KeptInPlace,    // the same, but it could not be moved: nothing is saved until it goes
        Unreadable,     // the file could not be read just now: nothing is saved meanwhile
        NotWritable,    // the hive cannot be saved where it belongs
        SystemIgnored,  // an administrator's hive file could not be used; it was left out
    };
    Kind kind = Kind::SetAside;
    Hive hive = Hive::CurrentUser;
    QString path;    // the hive file
    QString keptAs;  // SetAside: where the old file is now
    QString reason;  // why, in words
};

// A registry of keys and typed values, kept per user as one readable text file per hive.
//
// Key paths use "\" between names ("Software\Marrowby\brisk\CurrentVersion"); key and value
// names are matched without regard to case and keep the case they were created with. Subkeys
// enumerate sorted without regard to case, values in the order they were created. The empty
// value name is the key's default value.
//
// Every change is written at once: under a lock shared with other running instances, the hive
// file is re-read, the change applied and the whole file written to a temporary file that is
// renamed over the old one. A read sees changes other instances have made. Only what the change
// itself touches is taken from this instance: every other value comes from the file as it is.
//
// A hive file that cannot be used whole (damaged, nested too deep, not a regular file, larger
// than 64 MB, not readable for this user) is renamed aside, never overwritten, and the hive
// starts empty; a folder in its place stays, and the hive is then not saved. Reading never
// blocks on a pipe and never recurses without a bound. Each such problem is told once to the
// problem receiver (or, without one, to standard error).
//
// Under the user's hives lies a read-only layer an administrator sets up for every user: hive
// files of the same form and names ("HKCU.json", "HKLM.json") in the system settings folders.
// A value the user has not stored reads as the administrator's; keys and value names of both
// layers are listed together. A value the administrator marks "locked" reads as the
// administrator's whatever the user stored, and cannot be set or deleted (the call answers
// false and no file is touched). Where several system folders hold one value, the first folder
// wins. The layer is read once, on first use; a file of it that cannot be used is left out and
// told once (SystemIgnored); it is never moved or written.
//
// Safe to call from any thread.
class RegistryStore {
public:
    // A store whose hive files live in `folder` (created when first written), over the
    // administrator's hives in `systemFolders` (most important first).
    explicit RegistryStore(const QString& folder, const QStringList& systemFolders = {});
    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    // The process-wide store in $XDG_CONFIG_HOME/brisklet/registry/ (or ~/.config/...), made
    // on first use.
    static RegistryStore& instance();
    // Drops the process-wide store, so that the next instance() call reads the environment
    // again (tests that change $XDG_CONFIG_HOME). References from earlier instance() calls
    // must not be used afterwards.
    static void resetInstance();

    QString folder() const;
    QString hiveFilePath(Hive hive) const;
    QStringList systemFolders() const;

    // The folders administrators keep settings for every user in: "Marrowby/brisk" in each
    // folder of $XDG_CONFIG_DIRS (default /etc/xdg), most important first.
    static QStringList SystemSettingsFolders();

    // Whether the administrator has locked the value.
    bool isLocked(Hive hive, const QString& key, const QString& name);

    bool keyExists(Hive hive, const QString& key);
    // Creates the key and any missing parents; true when it exists afterwards.
    bool createKey(Hive hive, const QString& key);
    // Deletes the key with all its subkeys and values; true when it existed.
    bool deleteKey(Hive hive, const QString& key);
    QStringList subKeyNames(Hive hive, const QString& key);
    QStringList valueNames(Hive hive, const QString& key);

    bool valueExists(Hive hive, const QString& key, const QString& name);
    std::optional<RegValue> value(Hive hive, const QString& key, const QString& name);
    // Creates the key when missing. False when the hive could not be written.
    bool setValue(Hive hive, const QString& key, const QString& name, const RegValue& value);
    bool deleteValue(Hive hive, const QString& key, const QString& name);
    // Sets several values of one key as one change: one locked re-read, one write of the file,
    // whatever their number. Values that already hold their data change nothing. False when the
    // hive could not be written; then none of them is stored.
    bool setValues(Hive hive, const QString& key,
                   const std::vector<std::pair<QString, RegValue>>& values);

    // How many times any instance has rewritten the hive's file since the store's folder was
    // made (0 before that).
    quint64 changeCount(Hive hive);

    // Whether the hive could be saved now (its folder made and writable). When not, a
    // NotWritable problem is told.
    bool checkCanSave(Hive hive);

    // Receives every problem met with the hive files: those met so far at once, later ones as
    // they are met, on the thread that met them, outside the store's lock. An empty function
    // stops it; problems then go to standard error.
    using ProblemReceiver = std::function<void(const RegistryProblem&)>;
    void setProblemReceiver(ProblemReceiver receiver);

    // Convenience: the value when it is a String or ExpandString, otherwise nullopt.
    std::optional<QString> stringValue(Hive hive, const QString& key, const QString& name);
    bool setString(Hive hive, const QString& key, const QString& name, const QString& text) {
        return setValue(hive, key, name, RegValue::fromString(text));
    }

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace platform
