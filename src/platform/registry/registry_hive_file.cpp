/*
 * Turns a tree of registry keys into JSON text and back. Writing walks the tree depth first and
 * appends one flat entry per listed key, so the hierarchy survives only in the key paths. Reading
 * first bounds the nesting, lets Qt parse the text, then rebuilds the tree from those paths and
 * fills in the values. Parsing stops at the first error and may leave the root partly filled, so a
 * caller has to discard it after a failure.
 */
#include "platform/registry/registry_hive_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>

namespace platform::registry_detail {

namespace {

constexpr int kMaxJsonNesting = 32;

const char* typeName(RegType type) {
    switch (type) {
        case RegType::String:
            return "SZ";
        case RegType::ExpandString:
            return "EXPAND_SZ";
        case RegType::Binary:
            return "BINARY";
        case RegType::DWord:
            return "DWORD";
    }
    return "SZ";
}

// Works on the UTF-8 bytes: quotes, backslashes and control bytes are escaped, while multi-byte
// characters pass through unchanged.
void appendJsonString(QByteArray& out, const QString& text) {
    out += '"';
    for (const char c : text.toUtf8()) {
        // Where char is signed, the byte 0xC3 is negative and would pass for a control byte in the
        // test below 0x20.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (u < 0x20) {
                    static const char hex[] = "0123456789abcdef";
                    out += "\\u00";
                    out += hex[u >> 4];
                    out += hex[u & 0xf];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void appendValue(QByteArray& out, const QString& name, const RegValue& value) {
    out += "{\"name\": ";
    appendJsonString(out, name);
    out += ", \"type\": \"";
    out += typeName(value.type);
    out += "\", \"data\": ";
    switch (value.type) {
        case RegType::String:
        case RegType::ExpandString:
            appendJsonString(out, value.text);
            break;
        // Base64 has neither quotes nor backslashes, so it needs no escaping.
        case RegType::Binary:
            out += '"';
            out += value.bytes.toBase64();
            out += '"';
            break;
        case RegType::DWord:
            out += QByteArray::number(value.number);
            break;
    }
    out += '}';
}

// The whole recursion shares `first`, because entries of every depth land in the same array and
// just the first one goes without a leading comma.
void appendKeys(QByteArray& out, const RegKey& key, const QString& path, bool& first) {
    // An empty leaf must be listed, since no other path would bring it back. The root has the
    // empty path and exists in any tree, so it is listed only when it holds values itself.
    if (!key.values.empty() || (key.children.empty() && !path.isEmpty())) {
        out += first ? "\n" : ",\n";
        first = false;
        out += "    {\n      \"key\": ";
        appendJsonString(out, path);
        out += ",\n      \"values\": [";
        bool firstValue = true;
        for (const auto& [name, value] : key.values) {
            out += firstValue ? "\n        " : ",\n        ";
            firstValue = false;
            appendValue(out, name, value);
        }
        out += firstValue ? "]\n    }" : "\n      ]\n    }";
    }
    for (const QString& childName : key.sortedChildNames()) {
        const RegKey* child = key.child(childName);
        // Children of the root take their bare name, so no path starts with a separator: A first,
        // then A\B.
        appendKeys(out, *child, path.isEmpty() ? childName : path + u'\\' + childName, first);
    }
}

// Returns false so that a caller can give the reason and leave in one statement. A null `error`
// drops the reason.
bool fail(QString* error, const QString& reason) {
    if (error) *error = reason;
    return false;
}

// On failure `name` and `locked` may already be set, as they are filled before the data is
// checked.
bool parseValue(const QJsonValue& entry, RegValue& out, QString& name, bool& locked,
                QString* error) {
    if (!entry.isObject()) return fail(error, QStringLiteral("a value is not an object"));
    const QJsonObject object = entry.toObject();
    const QJsonValue nameValue = object.value(QLatin1String("name"));
    const QJsonValue typeValue = object.value(QLatin1String("type"));
    // A missing member comes back undefined and fails the type checks below just as one of the
    // wrong kind does.
    const QJsonValue data = object.value(QLatin1String("data"));
    const QJsonValue lockedValue = object.value(QLatin1String("locked"));
    if (!nameValue.isString() || !typeValue.isString())
        return fail(error, QStringLiteral("a value has no name or type"));
    name = nameValue.toString();
    // Absent means unlocked. Anything else that is not a boolean, such as 1, fails the parse
    // instead of quietly counting as unlocked.
    if (!lockedValue.isUndefined() && !lockedValue.isBool())
        return fail(error, QStringLiteral("value \"%1\" has a \"locked\" that is neither "
                                          "true nor false")
                               .arg(name));
    locked = lockedValue.toBool(false);
    const QString type = typeValue.toString();
    if (type == QLatin1String("SZ") || type == QLatin1String("EXPAND_SZ")) {
        if (!data.isString())
            return fail(error, QStringLiteral("value \"%1\" holds no text").arg(name));
        out = RegValue::fromString(data.toString());
        if (type == QLatin1String("EXPAND_SZ")) out.type = RegType::ExpandString;
        return true;
    }
    if (type == QLatin1String("BINARY")) {
        // Data that is not a string becomes an empty string here and decodes without error, so it
        // is the isString() test below that turns down a number.
        auto decoded = QByteArray::fromBase64Encoding(data.toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!data.isString() || !decoded)
            return fail(error, QStringLiteral("value \"%1\" holds no base64 data").arg(name));
        out = RegValue::fromBinary(*decoded);
        return true;
    }
    if (type == QLatin1String("DWORD")) {
        // A double holds every 32-bit integer exactly. 12.0 passes as 12, 12.5 fails the floor
        // test and 4294967296 the range test. The range must be checked before the cast, which is
        // undefined for values that do not fit.
        const double number = data.toDouble(-1);
        if (!data.isDouble() || number < 0 || number > 4294967295.0 || std::floor(number) != number)
            return fail(error, QStringLiteral("value \"%1\" holds no 32-bit number").arg(name));
        out = RegValue::fromDWord(quint32(number));
        return true;
    }
    return fail(error, QStringLiteral("value \"%1\" has the unknown type \"%2\"").arg(name, type));
}

// The deepest nesting of arrays and objects in `text`, counted without recursion and given up
// as soon as it passes `limit`. Brackets inside strings do not count.
int jsonNestingDepth(const QByteArray& text, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is skipped whatever it is, so an escaped quote does
            // not end the string and a bracket after it stays uncounted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                deepest = std::max(deepest, ++depth);
                // With a limit of 32, the 33rd open bracket ends the scan and returns 33, which
                // the caller's comparison refuses.
                if (deepest > limit) return deepest;
                break;
            case ']':
            case '}':
                // Surplus closing brackets must not push the count below zero, or they would hide
                // the same number of levels opened later. Refusing the unbalanced text is left to
                // the JSON reader.
                if (depth > 0) --depth;
                break;
            default:
                break;
        }
    }
    return deepest;
}

}  // namespace

// The hive name is there for people: parseHive does not look at it. Locks are not written either,
// so a value read as locked comes out without its mark.
QByteArray serializeHive(const RegKey& root, const QString& hiveName) {
    QByteArray out;
    out.reserve(4096);
    out += "{\n  \"hive\": ";
    appendJsonString(out, hiveName);
    out += ",\n  \"keys\": [";
    bool first = true;
    appendKeys(out, root, QString(), first);
    // If `first` is still true, no key was listed and the array closes as an empty pair of
    // brackets.
    out += first ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

bool parseHive(const QByteArray& text, RegKey& root, QString* error) {
    // A hive file nests four levels deep. The JSON reader recurses once per level, so a file
    // nested thousands deep would exhaust the stack (and take gigabytes) before it could fail.
    if (jsonNestingDepth(text, kMaxJsonNesting) > kMaxJsonNesting)
        return fail(error, QStringLiteral("it nests deeper than %1 levels").arg(kMaxJsonNesting));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(
            error,
            QStringLiteral("%1 at offset %2").arg(parseError.errorString()).arg(parseError.offset));
    if (!document.isObject()) return fail(error, QStringLiteral("the file holds no JSON object"));
    const QJsonValue keys = document.object().value(QLatin1String("keys"));
    // An object without "keys" is an empty hive. A null "keys" is not undefined and fails the next
    // check.
    if (keys.isUndefined()) return true;
    if (!keys.isArray()) return fail(error, QStringLiteral("\"keys\" is not a list"));
    for (const QJsonValue& entry : keys.toArray()) {
        const QJsonObject object = entry.toObject();
        const QJsonValue path = object.value(QLatin1String("key"));
        const QJsonValue values = object.value(QLatin1String("values"));
        if (!entry.isObject() || !path.isString() || !(values.isArray() || values.isUndefined()))
            return fail(error, QStringLiteral("a key entry has no key path or no value list"));
        // Creates the missing levels along the path, which brings back the parents that appendKeys
        // left out.
        RegKey* key = ensureKey(root, path.toString());
        if (!key)
            return fail(error,
                        QStringLiteral("a key path is deeper than %1 levels").arg(kMaxKeyDepth));
        // Without "values" this list is empty, and the entry merely creates its key.
        for (const QJsonValue& valueEntry : values.toArray()) {
            QString name;
            RegValue value;
            bool locked = false;
            if (!parseValue(valueEntry, value, name, locked, error)) return false;
            key->setValue(name, value);
            if (locked) key->lockedValues.insert_or_assign(name, true);
        }
    }
    return true;
}

}  // namespace platform::registry_detail
