/*
 * Keeps a hive in memory as a tree of keys, each owning its subkeys and holding its values in
 * creation order. Beside each list runs a name index, to a pointer for subkeys and to a position
 * for values, and every add or remove must change list and index together. findKey and ensureKey
 * walk a path down from the root; the pointers they return last until that key or a parent is
 * removed.
 */
#include "platform/registry/registry_tree.h"

#include <algorithm>

namespace platform::registry_detail {

// Names that differ only in case must hash alike, or an index lookup would miss them: "Run" and
// "RUN" give the same result.
size_t CaseInsensitiveHash::operator()(QStringView text) const noexcept {
    // FNV-1a over the case-folded code points.
    quint64 hash = 1469598103934665603ull;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = text[i].unicode();
        if (c < 0x80) {
            if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
        } else {
            // A surrogate pair is joined first, since half a pair has no case to fold; a lone half
            // is hashed as it is.
            if (QChar::isHighSurrogate(c) && i + 1 < size && text[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(char16_t(c), text[i + 1].unicode());
                ++i;
            }
            c = QChar::toCaseFolded(c);
        }
        hash = (hash ^ c) * 1099511628211ull;
    }
    return size_t(hash);
}

bool lessIgnoringCase(const QString& a, const QString& b) {
    const int ci = a.compare(b, Qt::CaseInsensitive);
    // The case-sensitive tie-break gives "A" and "a" a fixed order.
    return ci != 0 ? ci < 0 : a < b;
}

RegKey* RegKey::child(QStringView childName) const {
    const auto it = childByName.find(childName);
    return it == childByName.end() ? nullptr : it->second;
}

RegKey* RegKey::ensureChild(const QString& childName) {
    if (RegKey* existing = child(childName)) return existing;
    auto key = std::make_unique<RegKey>();
    key->name = childName;
    // Taken before the move empties the owner; the key itself stays put when the list grows.
    RegKey* raw = key.get();
    children.push_back(std::move(key));
    childByName.emplace(childName, raw);
    return raw;
}

bool RegKey::removeChild(QStringView childName) {
    const auto it = childByName.find(childName);
    if (it == childByName.end()) return false;
    RegKey* doomed = it->second;
    childByName.erase(it);
    children.erase(std::find_if(children.begin(), children.end(),
                                [doomed](const auto& c) { return c.get() == doomed; }));
    return true;
}

const RegValue* RegKey::value(QStringView valueName) const {
    const auto it = valueByName.find(valueName);
    return it == valueByName.end() ? nullptr : &values[it->second].second;
}

// True only when something changed. Replacing data keeps the value's position and the case of its
// name.
bool RegKey::setValue(const QString& valueName, const RegValue& data) {
    const auto it = valueByName.find(QStringView(valueName));
    if (it != valueByName.end()) {
        RegValue& old = values[it->second].second;
        if (old == data) return false;
        old = data;
        return true;
    }
    // The size before the append is the new value's position, so this line must come first.
    valueByName.emplace(valueName, values.size());
    values.emplace_back(valueName, data);
    return true;
}

bool RegKey::removeValue(QStringView valueName) {
    const auto it = valueByName.find(valueName);
    if (it == valueByName.end()) return false;
    const size_t index = it->second;
    valueByName.erase(it);
    values.erase(values.begin() + qsizetype(index));
    // Later values moved down one place: after removing position 1 of three, the index entry for 2
    // becomes 1.
    for (auto& [name, position] : valueByName) {
        if (position > index) --position;
    }
    return true;
}

QStringList RegKey::sortedChildNames() const {
    QStringList names;
    names.reserve(qsizetype(children.size()));
    for (const auto& c : children) names.append(c->name);
    std::sort(names.begin(), names.end(), lessIgnoringCase);
    return names;
}

QStringList RegKey::valueNames() const {
    QStringList names;
    names.reserve(qsizetype(values.size()));
    for (const auto& v : values) names.append(v.first);
    return names;
}

RegKey* findKey(const RegKey& root, QStringView path) {
    const RegKey* key = &root;
    forEachPathName(path, [&key](QStringView name) {
        key = key->child(name);
        return key != nullptr;
    });
    return const_cast<RegKey*>(key);
}

RegKey* ensureKey(RegKey& root, QStringView path) {
    int depth = 0;
    // Counting first means a path that is too deep gives null without leaving part of it created.
    forEachPathName(path, [&depth](QStringView) { return ++depth <= kMaxKeyDepth; });
    if (depth > kMaxKeyDepth) return nullptr;
    RegKey* key = &root;
    forEachPathName(path, [&key](QStringView name) {
        key = key->ensureChild(name.toString());
        return true;
    });
    return key;
}

}  // namespace platform::registry_detail
