/*
 * Keeps each index as text and parses it again on lookup. Add and Value build their keys the same
 * way, so they agree on which names are equal.
 */
#include "tabs/page_icon_cache.h"

namespace {

QString Key(const QString& name) {
    return name.toCaseFolded();
}

}  // namespace

std::optional<QString> PageIconCache::Value(const QString& name) const {
    const auto it = entries_.constFind(Key(name));
    if (it == entries_.constEnd()) return std::nullopt;
    return it->value;
}

bool PageIconCache::Add(const QString& name, int index) {
    const QString key = Key(name);
    // The first index wins: after Add("A", 3), Add("a", 7) returns false and 3 stays.
    if (entries_.contains(key)) return false;
    entries_.insert(key, Entry{name, QString::number(index)});
    return true;
}

int PageIconCache::DefaultIconIndex() const {
    const std::optional<QString> value = Value(QString::fromLatin1(kDefaultEntry));
    if (!value) return -1;
    bool ok = false;
    const int index = value->toInt(&ok);
    return ok ? index : -1;
}

std::optional<int> PageIconCache::IconIndex(const QString& name) const {
    const std::optional<QString> value = Value(name);
    if (!value) return std::nullopt;
    bool ok = false;
    const int index = value->toInt(&ok);
    // Can be -1 inside a filled optional, when the default entry is no use either.
    return ok ? index : DefaultIconIndex();
}

QStringList PageIconCache::Lines() const {
    QStringList lines;
    lines.reserve(entries_.size());
    // Sorted by case-folded key, but written with the spelling first added.
    for (const Entry& entry : entries_) lines.append(entry.name + QLatin1Char('=') + entry.value);
    return lines;
}
