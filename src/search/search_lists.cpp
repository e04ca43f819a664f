/*
 * Looks up entries in name=value lists and turns their values into addresses. The address builders
 * fill a template with the current address or the search terms, relying on UrlEncode and
 * DomainOfUrl from the text helpers. They differ mainly in what an empty current address does and
 * in how strictly "%" is read.
 */
#include "search/search_lists.h"

#include "search/text_utils.h"

namespace search {

namespace {

const QString kUrlPlaceholder = QStringLiteral("{url}");
const QString kDomainPlaceholder = QStringLiteral("{domain}");

QString ReplacePlaceholders(const QString& templ, const QString& currentAddress) {
    QString result = templ;
    result.replace(kUrlPlaceholder, currentAddress, Qt::CaseSensitive);
    // The test spares parsing the address for its domain when the template does not ask for it.
    if (result.contains(kDomainPlaceholder, Qt::CaseSensitive))
        result.replace(kDomainPlaceholder, DomainOfUrl(currentAddress), Qt::CaseSensitive);
    return result;
}

}  // namespace

QString EntryName(const QString& entry) {
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : entry.left(eq);
}

QString EntryValue(const QString& entry) {
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : entry.mid(eq + 1);
}

// The first match decides even when its value is empty: with "G=" before "g=x", the key "g" gives
// an empty text, the same result as no match.
QString LookupValue(const QStringList& list, const QString& key) {
    for (const QString& entry : list) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        if (QStringView(entry).left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return entry.mid(eq + 1);
    }
    return QString();
}

// "G=a" and "g=b" give the rows (G, a) and (g, a). An entry without "=" still gets a row, with an
// empty title, so rows and entries keep the same positions.
QVector<TListEntry> EnumerateEntries(const QStringList& list) {
    QVector<TListEntry> rows;
    rows.reserve(list.size());
    for (const QString& entry : list) {
        const QString title = EntryName(entry);
        rows.append(TListEntry{title, LookupValue(list, title)});
    }
    return rows;
}

QString ExpandPlaceholders(const QString& templ, const QString& currentAddress) {
    if (currentAddress.isEmpty()) return templ;
    if (!templ.contains(kUrlPlaceholder, Qt::CaseSensitive) &&
        !templ.contains(kDomainPlaceholder, Qt::CaseSensitive))
        return templ;
    return ReplacePlaceholders(templ, currentAddress);
}

QString QuickSearchAddress(const QString& value, const QString& terms,
                           const QString& currentAddress) {
    QString templ = value;
    const qsizetype label = templ.indexOf(QLatin1Char('>'));
    // The label goes first, so a "%s" inside it cannot take the terms. "Find>x?q=%s" with "a b"
    // becomes "x?q=a+b".
    if (label >= 0) templ.remove(0, label + 1);
    const qsizetype slot = templ.indexOf(QLatin1String("%s"), 0, Qt::CaseSensitive);
    // Escaping also covers braces, so a "{url}" typed among the terms is searched for and not
    // expanded by the step below.
    if (slot >= 0) templ.replace(slot, 2, UrlEncode(terms));
    return ExpandPlaceholders(templ, currentAddress);
}

// With an empty current address the placeholders are replaced by nothing, whereas
// ExpandPlaceholders would leave them standing.
QString AddressToolAddress(const QString& value, const QString& currentAddress) {
    return ReplacePlaceholders(value, currentAddress);
}

// Reads the template character by character. "a%%b%s" with the address "x y" gives "a%bx+y".
std::optional<QString> TranslatorAddress(const QString& value, const QString& currentAddress,
                                         QString* badDirective) {
    const QString argument = UrlEncode(currentAddress);
    QString result;
    result.reserve(value.size() + argument.size());
    bool argumentUsed = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar ch = value.at(i);
        if (ch != QLatin1Char('%')) {
            result += ch;
            continue;
        }
        // For a "%" at the very end this is a null character, which matches no directive and so
        // leads to the error branch; the reported directive is then the lone "%".
        const QChar next = i + 1 < value.size() ? value.at(i + 1) : QChar();
        if (next == QLatin1Char('%')) {
            result += QLatin1Char('%');
        } else if (next == QLatin1Char('s') && !argumentUsed) {
            result += argument;
            argumentUsed = true;
        } else {
            if (badDirective) *badDirective = value.mid(i, 2);
            return std::nullopt;
        }
        // Steps over the directive's second character; the loop itself steps over the "%".
        ++i;
    }
    return result;
}

}  // namespace search
