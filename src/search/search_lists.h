#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// The name=value search lists (search engines, quick searches, aliases, address tools,
// translators) and the addresses built from their entries. The lists themselves are read and
// written by TCVOptions; everything here is pure.
namespace search {

// The name of a name=value entry: the text before the first "=", or empty when there is none.
QString EntryName(const QString& entry);
// The text after the first "=" (it may contain further "="), or empty when there is none.
QString EntryValue(const QString& entry);

// The value of the first entry, in list order, that contains "=" and whose name equals `key`
// without regard to letter case. Nothing is trimmed: "g =x" is not found by "g". Empty when no
// entry matches.
QString LookupValue(const QStringList& list, const QString& key);

// One row of a menu or of the organise dialog built from a list.
struct TListEntry {
    QString title;
    QString address;
    bool operator==(const TListEntry&) const = default;
};

// The rows of a list, in list order: each title is the entry's own name and its address is
// what LookupValue finds for that name, so entries whose names differ only in case all show the
// first one's address.
QVector<TListEntry> EnumerateEntries(const QStringList& list);

// `templ` with every "{url}" replaced by `currentAddress`, then every "{domain}" by the domain of
// that address. Unchanged when it holds neither placeholder or when there is no current address
// (empty), so the placeholders then stay in the text.
QString ExpandPlaceholders(const QString& templ, const QString& currentAddress);

// The address for a quick search: a label up to and including the first ">" is dropped, the
// first "%s" receives the escaped terms (later ones stay), then the placeholders are expanded.
QString QuickSearchAddress(const QString& value, const QString& terms,
                           const QString& currentAddress);

// Every "{url}" and "{domain}" of an address-tool template replaced, whether or not the current
// address is empty.
QString AddressToolAddress(const QString& value, const QString& currentAddress);

// The translator template formatted with the escaped current address: "%s" takes the address
// (once only), "%%" is one percent sign. Any other "%" directive, a second "%s" or a "%" at the
// end is a formatting error: std::nullopt, and the offending directive in `badDirective` when
// given, so the caller can say what is wrong and open nothing.
std::optional<QString> TranslatorAddress(const QString& value, const QString& currentAddress,
                                         QString* badDirective = nullptr);

}  // namespace search
