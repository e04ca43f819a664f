#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// Which picture of the tab image list stands for a site-icon address, for the whole run: one
// "address=index" text per address, kept sorted and looked up without regard to case. The entry
// named ".htm" holds the index of the default page icon (the program's own icon). An address
// whose icon could not be fetched or read is remembered with the default index, so it is not
// fetched again.
class PageIconCache {
public:
    static constexpr const char* kDefaultEntry = ".htm";

    // The text stored for `name`, or nothing.
    std::optional<QString> Value(const QString& name) const;
    bool Contains(const QString& name) const { return Value(name).has_value(); }
    // Adds "name=index" unless the name is already there; true when it was added.
    bool Add(const QString& name, int index);
    // The default page icon's index (the ".htm" entry); -1 while there is none or it is malformed.
    int DefaultIconIndex() const;
    // The index stored for `name`: the default index when the stored text is not a number;
    // nothing when the name is not there.
    std::optional<int> IconIndex(const QString& name) const;

    int Count() const { return static_cast<int>(entries_.size()); }
    // The entries as "name=value" texts, in sorted order.
    QStringList Lines() const;
    void Clear() { entries_.clear(); }

private:
    struct Entry {
        QString name;
        QString value;
    };
    QMap<QString, Entry> entries_;  // keyed by the case-folded name
};
