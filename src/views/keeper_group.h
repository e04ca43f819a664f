#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// One entry of a view, as the code that reopens the view's tabs needs it.
struct TKeeperGroupEntry {
    QString name;         // the entry's name as stored
    QString address;      // the address, without the lock marker
    bool locked = false;  // the stored value began with "*"
    QString stickyName;   // the name the reopened tab gets; empty for a "blank..." name
    bool operator==(const TKeeperGroupEntry&) const = default;
};

// A view: a saved group of tabs, kept in a ".kgp" file in INI layout. Its section "KeeperGroup"
// holds one "name=value" line per tab, in tab order; the value is the tab's address with "*" in
// front when the tab is locked. Other sections of the file belong to someone else and are kept.
// An object lives for one operation: read from a file (or empty), changed, saved, dropped.
class TKeeperGroup {
public:
    static constexpr const char* kSection = "KeeperGroup";

    // An empty view without a file.
    TKeeperGroup() = default;
    // The entries of `path` when that file exists (its path is then kept in FileName);
    // otherwise an empty view without a file. A file without the section gives an empty view;
    // so does one that cannot be read whole (larger than 16 MB, unreadable), and the user is
    // told.
    explicit TKeeperGroup(const QString& path);

    // The entries as "name=value" lines, in file order. The organise dialog edits them directly.
    const QStringList& Lines() const { return lines_; }
    QStringList& Lines() { return lines_; }
    int Count() const { return int(lines_.size()); }
    void Clear() { lines_.clear(); }

    QString FileName() const { return fileName_; }
    // Whether the file was there but could not be read (the user has been told).
    bool ReadRefused() const { return readRefused_; }
    void SetFileName(const QString& path) { fileName_ = path; }

    // Appends a tab: an empty name becomes "blank" and the number of entries so far plus one;
    // every "=" is then removed from the name; "*" goes before the address of a locked tab.
    void AddTab(const QString& name, const QString& address, bool locked);

    // The entries in order, split into name, address, lock flag and sticky name.
    QVector<TKeeperGroupEntry> Entries() const;

    enum class SaveResult {
        Saved,
        NeedsFileName,  // no file yet: ask the user for one, then call SaveAs
        Failed,         // nothing was changed on disk; the reason is in `error`
    };
    // Writes the view into FileName. The whole file is built first (its other sections kept
    // as read) and replaces the old one in one step, so a failed save leaves the old file as it
    // was. Names that would read back differently or collide (letter case ignored) are
    // adjusted first, and the lines then hold what was written.
    SaveResult Save(QString* error = nullptr);
    // Keeps `path` as FileName, then saves into it.
    bool SaveAs(const QString& path, QString* error = nullptr);

    // Hands the view's file to `mailFile` when that file exists; false otherwise.
    bool SendByMail(const std::function<void(const QString& path)>& mailFile) const;

    // True when the path's extension is ".kgp" in any letter case.
    static bool IsViewFile(const QString& path);
    // True when the name starts with "blank", compared with letter case: such an entry carries
    // no name of its own. The organise dialog uses the same test, so an unchanged view
    // survives being opened and confirmed there.
    static bool IsBlankName(const QString& name);
    // The sticky name a reopened tab gets from an entry name (empty for a blank name), and the
    // name the organise dialog shows for it.
    static QString StickyNameOf(const QString& entryName);
    // Splits one "name=value" line.
    static TKeeperGroupEntry ParseLine(const QString& line);
    // The names as they will be written: each made to read back as itself (line breaks become
    // spaces, "=" and surrounding blanks go, a leading "[" or ";" goes, an empty name becomes
    // "blank" and its position plus one), then made unique without regard to letter case by
    // adding " (2)", " (3)"... to the later ones.
    static QStringList NamesForWriting(const QStringList& names);

private:
    QStringList lines_;
    QString fileName_;
    bool readRefused_ = false;
};
