/*
 * Turns an address text into an empty string when it can be opened, or into the reason why not.
 * Both entry points trim the text, let an empty one pass and refuse control characters, then look
 * at the scheme to decide whether a server part must be cut out and tested. AddressProblem ends
 * with Qt's own URL parser, while HostProblem relies on the tests here alone. The first failing
 * test picks the message, so the order of the tests decides what the user reads.
 */
#include "core/address_check.h"

#include "core/string_loader.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace addresscheck {

namespace {

// Callers take an empty result for "no problem", so each key used here needs a text that is not
// empty.
QString Reason(const char* key) {
    return Text("MAIN", key);
}

// Tabs and line breaks count as control characters too; callers trim first, so only those inside
// the text are refused.
bool HasControlCharacters(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}

bool HasBlanks(QStringView text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

// One label of a server name: letters, digits, hyphens and underscores (intranet names carry
// them), not starting or ending with a hyphen.
bool IsNameLabel(QStringView label) {
    // An empty label comes from two dots in a row, as in "dms..example"; 63 characters is the DNS
    // limit for one label.
    if (label.isEmpty() || label.size() > 63) return false;
    if (label.front() == u'-' || label.back() == u'-') return false;
    return std::all_of(label.cbegin(), label.cend(), [](QChar c) {
        const char16_t ch = c.unicode();
        return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') ||
               (ch >= u'0' && ch <= u'9') || ch == u'-' || ch == u'_';
    });
}

// Why the server part of an address ("name:port", "[v6]:port") is none, or empty.
QString ServerProblem(QStringView server) {
    if (server.isEmpty()) return Reason("AddressNoServer");
    if (HasBlanks(server)) return Reason("AddressServerBlanks");
    // Tested before the split at the colon, so "me:x@dms" is reported for its user part and not
    // for a bad port.
    if (server.contains(u'@')) return Reason("AddressServerUser");
    QStringView name = server;
    QStringView port;
    if (server.front() == u'[') {
        const qsizetype close = server.indexOf(u']');
        if (close < 0) return Reason("AddressServerName");
        // For "[::1]:8080" the bracket closes at index 4, so the name is "::1", the rest is
        // ":8080" and the port "8080".
        name = server.mid(1, close - 1);
        const QStringView after = server.mid(close + 1);
        if (!after.isEmpty()) {
            if (after.front() != u':') return Reason("AddressServerName");
            port = after.mid(1);
        }
        QHostAddress v6;
        if (!v6.setAddress(name.toString()) || v6.protocol() != QAbstractSocket::IPv6Protocol)
            return Reason("AddressServerName");
    } else {
        // An IPv6 address without brackets is cut at its last colon: "fe80::1" leaves the name
        // "fe80:", which fails as a label.
        const qsizetype colon = server.lastIndexOf(u':');
        if (colon >= 0) {
            name = server.left(colon);
            port = server.mid(colon + 1);
            if (port.isEmpty()) return Reason("AddressServerPort");
        }
        // International names are checked in the form the name service sees.
        const QString ace = QString::fromLatin1(QUrl::toAce(name.toString()));
        if (ace.isEmpty() || ace.size() > 253) return Reason("AddressServerName");
        QStringView labels = ace;
        // Without this, the split of "dms.example." would end in an empty label and the name would
        // be refused.
        if (labels.endsWith(u'.')) labels.chop(1);  // a fully qualified name
        for (const QStringView label : labels.split(u'.'))
            if (!IsNameLabel(label)) return Reason("AddressServerName");
    }
    // A null view means that no port was written, which is fine.
    if (!port.isNull()) {
        bool ok = false;
        const int number = port.toInt(&ok);
        // toInt accepts a sign, so "+80" would pass as 80 without the test for digits.
        const bool digits =
            std::all_of(port.cbegin(), port.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (!ok || !digits || number < 1 || number > 65535) return Reason("AddressServerPort");
    }
    return QString();
}

// The server part of a text without its scheme: up to the path, query or fragment.
QStringView ServerPart(QStringView rest) {
    // The earliest stop wins, whatever its kind: in "dms?a/b" the "?" is at 3 and the "/" at 5, so
    // the server is "dms".
    qsizetype end = rest.size();
    for (const QChar stop : {u'/', u'?', u'#'}) {
        const qsizetype at = rest.indexOf(stop);
        if (at >= 0) end = std::min(end, at);
    }
    return rest.left(end);
}

// The length is written only on success; callers start it at 0, so a text without a scheme is used
// from its beginning.
bool StartsWithWebScheme(const QString& text, qsizetype* length) {
    for (const QLatin1String scheme : {QLatin1String("https://"), QLatin1String("http://")}) {
        if (text.startsWith(scheme, Qt::CaseInsensitive)) {
            *length = scheme.size();
            return true;
        }
    }
    return false;
}

// "http//x", "http:/x", "https:x": a web scheme written wrong, which a browser would take for
// a server called "http" and double.
bool IsMisspeltWebScheme(const QString& text) {
    static const QRegularExpression misspelt(QStringLiteral("^https?(:/?(?!/)(?!\\d)|/)"),
                                             QRegularExpression::CaseInsensitiveOption);
    return misspelt.match(text).hasMatch();
}

const QRegularExpression& SchemeWithSlashes() {
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*)://"));
    return scheme;
}

}  // namespace

QString HostProblem(const QString& host) {
    const QString text = host.trimmed();
    if (text.isEmpty()) return QString();
    if (HasControlCharacters(text)) return Reason("AddressControlCharacters");
    qsizetype schemeLength = 0;
    if (!StartsWithWebScheme(text, &schemeLength)) {
        if (IsMisspeltWebScheme(text)) return Reason("AddressMisspeltScheme");
        if (SchemeWithSlashes().match(text).hasMatch()) return Reason("HostWebSchemeOnly");
    }
    const QStringView rest = QStringView(text).mid(schemeLength);
    const QString problem = ServerProblem(ServerPart(rest));
    if (!problem.isEmpty()) return problem;
    // Blanks in the server part were reported above, so this catches those after it, as in "dms/my
    // page".
    if (HasBlanks(rest)) return Reason("HostBlanks");
    return QString();
}

QString AddressProblem(const QString& address) {
    const QString text = address.trimmed();
    if (text.isEmpty()) return QString();
    if (HasControlCharacters(text)) return Reason("AddressControlCharacters");
    // A file path that does not exist shows the engine's own page that says so.
    const bool path = text.startsWith(u'/') || text.startsWith(u'~') ||
                      text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
    if (!path) {
        qsizetype schemeLength = 0;
        const QRegularExpressionMatch scheme = SchemeWithSlashes().match(text);
        if (StartsWithWebScheme(text, &schemeLength)) {
            const QString problem = ServerProblem(ServerPart(QStringView(text).mid(schemeLength)));
            if (!problem.isEmpty()) return problem;
        } else if (IsMisspeltWebScheme(text)) {
            return Reason("AddressMisspeltScheme");
        } else if (!scheme.hasMatch()) {
            // "about:blank" and "mailto:x" name no server; "dms:8080" and "dms/x" do.
            static const QRegularExpression other(
                QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(?![0-9])"));
            // "dms:8080" has a digit after the colon, so it is tested as a server, while "mailto:x
            // y" matches and is refused for its blank.
            if (!other.match(text).hasMatch()) {
                const QString problem = ServerProblem(ServerPart(text));
                if (!problem.isEmpty()) return problem;
            } else if (HasBlanks(text)) {
                return Reason("AddressBlanks");
            }
        }
    }
    // fromUserInput guesses a scheme where none is given, so it comes last, after the stricter
    // tests that have more exact messages.
    if (!QUrl::fromUserInput(text).isValid()) return Reason("AddressInvalid");
    return QString();
}

}  // namespace addresscheck
