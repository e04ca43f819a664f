#pragma once

// The in-memory form of one hive: a tree of keys, each with its values in creation order.
// Lookups by name ignore case and take string views, so a read allocates nothing.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/registry/registry_store.h"

namespace platform::registry_detail {

// Hash and equality that ignore case the way QString::compare(Qt::CaseInsensitive) does
// (simple case folding per code point), so that names equal without regard to case hash alike.
struct CaseInsensitiveHash {
    using is_transparent = void;
    size_t operator()(QStringView text) const noexcept;
};

struct CaseInsensitiveEqual {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const noexcept {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    }
};

template <typename T>
using CaseInsensitiveMap =
    std::unordered_map<QString, T, CaseInsensitiveHash, CaseInsensitiveEqual>;

bool lessIgnoringCase(const QString& a, const QString& b);

struct RegKey {
    QString name;  // as created
    std::vector<std::unique_ptr<RegKey>> children;
    CaseInsensitiveMap<RegKey*> childByName;
    std::vector<std::pair<QString, RegValue>> values;  // creation order
    CaseInsensitiveMap<size_t> valueByName;            // index into `values`
    // Values an administrator's hive marks as not to be changed by the user. Only the
    // system-wide layer gives this a meaning; a user's hive file never writes it.
    CaseInsensitiveMap<bool> lockedValues;

    RegKey* child(QStringView childName) const;
    // The child of that name, made when missing.
    RegKey* ensureChild(const QString& childName);
    bool removeChild(QStringView childName);

    const RegValue* value(QStringView valueName) const;
    // Replaces the data of an existing value in place (keeping its position), or appends it.
    // False when the value already held exactly this.
    bool setValue(const QString& valueName, const RegValue& data);
    bool removeValue(QStringView valueName);
    bool isLocked(QStringView valueName) const {
        return lockedValues.find(valueName) != lockedValues.end();
    }

    QStringList sortedChildNames() const;
    QStringList valueNames() const;
};

// Splits a key path at "\" and visits each name; empty names (leading, trailing or doubled
// separators) are skipped. `visit` returns false to stop.
template <typename Visit>
bool forEachPathName(QStringView path, Visit&& visit) {
    qsizetype start = 0;
    const qsizetype size = path.size();
    for (qsizetype i = 0; i <= size; ++i) {
        if (i == size || path[i] == u'\\') {
            if (i > start && !visit(path.sliced(start, i - start))) return false;
            start = i + 1;
        }
    }
    return true;
}

// Keys nest at most this deep, as in the Windows registry: the tree is walked recursively
// (written out, freed), so its depth must stay small whatever a file or a caller asks for.
inline constexpr int kMaxKeyDepth = 512;

RegKey* findKey(const RegKey& root, QStringView path);
// The key at `path`, made with its parents when missing; nullptr when the path is deeper than
// kMaxKeyDepth.
RegKey* ensureKey(RegKey& root, QStringView path);

}  // namespace platform::registry_detail
