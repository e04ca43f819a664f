/*
 * Holds a group of tabs as name=address lines and keeps them in one section of an INI file. The
 * constructor fills the lines from the file, AddTab appends to them, and Entries parses them anew
 * on each call. Save reads the file again, replaces only that section and then adopts the lines as
 * written, so names changed for the file change in memory too.
 */
#include "views/keeper_group.h"

#include <QFileInfo>
#include <QSet>

#include "core/ini_document.h"
#include "core/options.h"
#include "platform/system/atomic_file.h"

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

bool IsIniBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// Line breaks would split the entry; blanks at either end are dropped by any INI reader.
QString OneTrimmedLine(QString text) {
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsIniBlank(text[begin])) ++begin;
    while (end > begin && IsIniBlank(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

// A key line starting with "[" would read as a section header, one starting with ";" as a
// comment: either way the tab would be lost.
QString ReadableName(const QString& name) {
    QString key = name;
    // Removed before trimming, since taking out "=" can leave a blank at either end.
    key.remove(u'=');
    key = OneTrimmedLine(key);
    // Repeated because one removal can uncover the next: "[ ;News" becomes ";News", then "News".
    while (!key.isEmpty() && (key.front() == u'[' || key.front() == u';'))
        key = OneTrimmedLine(key.mid(1));
    return key;
}

}  // namespace

TKeeperGroup::TKeeperGroup(const QString& path) {
    // Leaves the file name empty as well, so a later Save answers NeedsFileName.
    if (path.isEmpty() || !QFileInfo(path).isFile()) return;
    fileName_ = path;
    platform::FileReadResult read;
    const core::IniDocument doc =
        core::IniDocument::fromFile(path, platform::kMaxViewFileBytes, &read);
    // The group stays without lines here; readRefused_ tells this apart from a file that holds no
    // tabs.
    if (read.refused()) {
        readRefused_ = true;
        TCVOptions::ReportRefusedFile(path, read.reason);
        return;
    }
    const QString section = QString::fromLatin1(kSection);
    for (const QString& key : doc.keys(section))
        lines_.append(key + u'=' + doc.value(section, key));
}

void TKeeperGroup::AddTab(const QString& name, const QString& address, bool locked) {
    // A nameless tab is numbered by its position: after three lines it becomes "blank4".
    QString key =
        name.isEmpty() ? QStringLiteral("blank") + QString::number(lines_.size() + 1) : name;
    // The first "=" ends the name when a line is parsed, so the name may hold none; the address
    // may.
    key.remove(u'=');
    lines_.append(key + u'=' + (locked ? QStringLiteral("*") : QString()) + address);
}

TKeeperGroupEntry TKeeperGroup::ParseLine(const QString& line) {
    TKeeperGroupEntry entry;
    // Only the first "=" splits: "News=*x=1" gives the name "News", locked, with the address
    // "x=1". A line without "=" gives an empty, unlocked entry.
    const qsizetype eq = line.indexOf(u'=');
    entry.name = eq < 0 ? QString() : line.left(eq);
    QString value = eq < 0 ? QString() : line.mid(eq + 1);
    entry.locked = value.startsWith(u'*');
    entry.address = entry.locked ? value.mid(1) : value;
    entry.stickyName = StickyNameOf(entry.name);
    return entry;
}

QVector<TKeeperGroupEntry> TKeeperGroup::Entries() const {
    QVector<TKeeperGroupEntry> entries;
    entries.reserve(lines_.size());
    for (const QString& line : lines_) entries.append(ParseLine(line));
    return entries;
}

bool TKeeperGroup::IsBlankName(const QString& name) {
    // A prefix test, so the numbered names that AddTab and NamesForWriting make all count as
    // blank.
    return name.startsWith(QLatin1String("blank"), Qt::CaseSensitive);
}

QString TKeeperGroup::StickyNameOf(const QString& entryName) {
    return IsBlankName(entryName) ? QString() : entryName;
}

bool TKeeperGroup::IsViewFile(const QString& path) {
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // The dot and what follows must be exactly four characters, so "a.b.kgp" passes and "a.kgp1"
    // does not.
    if (dot < 0 || name.size() - dot != 4) return false;
    // Only ASCII letters are folded, so no other script's letter can pass for one of these.
    static const char kUpper[] = ".KGP";
    for (qsizetype i = 0; i < 4; ++i) {
        char16_t ch = name.at(dot + i).unicode();
        if (ch >= u'a' && ch <= u'z') ch = char16_t(ch - u'a' + u'A');
        if (ch != char16_t(kUpper[i])) return false;
    }
    return true;
}

QStringList TKeeperGroup::NamesForWriting(const QStringList& names) {
    QStringList keys;
    keys.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        QString key = ReadableName(names[i]);
        // Uses the position in the list, so the first name left empty at index 2 becomes "blank3".
        if (key.isEmpty()) key = QStringLiteral("blank") + QString::number(i + 1);
        keys.append(key);
    }
    // A later entry keeps its own name, so a new suffix never takes a name that comes later.
    QSet<QString> taken;
    for (const QString& key : keys) taken.insert(key.toCaseFolded());
    QSet<QString> used;
    for (QString& key : keys) {
        // Names that differ only in case count as equal. "News", "news", "News (2)" become "News",
        // "news (3)", "News (2)": the suffix 2 is skipped because the third entry owns it.
        if (used.contains(key.toCaseFolded())) {
            QString candidate;
            for (int n = 2;; ++n) {
                candidate = key + QStringLiteral(" (%1)").arg(n);
                const QString folded = candidate.toCaseFolded();
                if (!used.contains(folded) && !taken.contains(folded)) break;
            }
            key = candidate;
        }
        // Records the final name, suffix included, so that later entries are compared with what
        // will be written.
        used.insert(key.toCaseFolded());
    }
    return keys;
}

TKeeperGroup::SaveResult TKeeperGroup::Save(QString* error) {
    if (fileName_.isEmpty()) return SaveResult::NeedsFileName;

    // The rest of the file is kept, so it must be read in full before anything is replaced.
    core::IniDocument doc;
    // A file that does not exist yet is no failure: the document stays empty and only the new
    // section is written.
    if (QFileInfo::exists(fileName_)) {
        bool readOk = false;
        doc = core::IniDocument::fromFile(fileName_, &readOk, platform::kMaxViewFileBytes);
        if (!readOk) {
            if (error) *error = QStringLiteral("Cannot read %1").arg(fileName_);
            return SaveResult::Failed;
        }
    }
    const QString section = QString::fromLatin1(kSection);
    // Dropped here and written anew below, so the section ends up last in the file.
    doc.removeSection(section);

    QStringList names;
    QStringList values;
    for (const QString& line : lines_) {
        const qsizetype eq = line.indexOf(u'=');
        names.append(eq < 0 ? QString() : line.left(eq));
        // Addresses are flattened to one line as well; a break inside one would start a new entry.
        values.append(eq < 0 ? QString() : OneTrimmedLine(line.mid(eq + 1)));
    }
    names = NamesForWriting(names);

    QString text = doc.toText(kLineEnd);
    // Puts an empty line between the kept text and the section header; without kept text the
    // header comes first.
    if (!text.isEmpty() && !text.endsWith(kLineEnd + kLineEnd)) {
        if (!text.endsWith(kLineEnd)) text += kLineEnd;
        text += kLineEnd;
    }
    text += u'[' + section + u']' + kLineEnd;
    QStringList written;
    for (qsizetype i = 0; i < names.size(); ++i) {
        written.append(names[i] + u'=' + values[i]);
        text += written.last() + kLineEnd;
    }

    // The lines in memory change only after the write succeeds, so a failed save leaves them as
    // they were.
    if (!platform::WriteFileAtomically(fileName_, text.toUtf8(), error)) return SaveResult::Failed;
    lines_ = written;
    return SaveResult::Saved;
}

bool TKeeperGroup::SaveAs(const QString& path, QString* error) {
    // Taken over before saving, so the new name stays even when the save fails.
    fileName_ = path;
    if (path.isEmpty()) {
        if (error) *error = QStringLiteral("No file name");
        return false;
    }
    return Save(error) == SaveResult::Saved;
}

bool TKeeperGroup::SendByMail(const std::function<void(const QString& path)>& mailFile) const {
    if (fileName_.isEmpty() || !QFileInfo(fileName_).isFile()) return false;
    // Hands over the file as it is on disk, without tabs added since the last save. The result
    // tells only that the file exists, not that anything was sent.
    if (mailFile) mailFile(fileName_);
    return true;
}
