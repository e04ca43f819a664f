#pragma once

// The program's own security-zone manager: which zone an address belongs to, the sites the user
// put into a zone, and the rules of each zone, kept in the registry store under the engine's
// "Internet Settings" branch so every instance of the program shares them.
//
// Zones: 0 My Computer, 1 Local intranet, 2 Trusted sites, 3 Internet, 4 Restricted sites;
// -1 when an address has none.

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QUrl>

#include <memory>

namespace platform {

class RegistryStore;

inline constexpr int kZoneUnknown = -1;
inline constexpr int kZoneMyComputer = 0;
inline constexpr int kZoneIntranet = 1;
inline constexpr int kZoneTrusted = 2;
inline constexpr int kZoneInternet = 3;
inline constexpr int kZoneRestricted = 4;
inline constexpr int kZoneCount = 5;

// Action codes of the rules the program acts on.
inline constexpr quint32 kActionRunPlugins = 0x1200;
inline constexpr quint32 kActionRunScripts = 0x1400;
inline constexpr quint32 kActionPersistentCookies = 0x1A02;
inline constexpr quint32 kActionSessionCookies = 0x1A03;

// Policies a rule holds. Any other stored number is a custom value.
inline constexpr quint32 kPolicyAllow = 0;
inline constexpr quint32 kPolicyQuery = 1;
inline constexpr quint32 kPolicyDisallow = 3;

// The registry keys (HKEY_CURRENT_USER).
QString InternetSettingsKey();
QString ZoneMapDomainsKey();
QString ZoneKey(int zone);

// The zone's name as the user sees it; empty for an unknown zone.
QString ZoneName(int zone);

// A site put into a zone: "scheme://host", "*://host", "scheme://*.domain" or "*://*.domain".
struct ZoneMapping {
    QString pattern;
    int zone = kZoneUnknown;
    bool operator==(const ZoneMapping&) const = default;
};

// A host as zones compare it, however the address or the mapping spelt it: lower case, without
// brackets and without trailing dots; an IP address in its usual form (IPv4 in dotted decimal
// also when written short, in hex or as one number; an IPv4 address written as IPv6 as IPv4),
// a name in its ASCII form. `isAddress` tells whether the host is an IP address. Empty for an
// empty host.
QString CanonicalHost(const QString& host, bool* isAddress = nullptr);

// The address whose zone `url` is of: a blob: or filesystem: address belongs to the site that
// made it (the address inside), any other address to itself.
QUrl ZoneAddressOf(const QUrl& url);

// The site pattern of an address: its scheme and canonical host, without port, path or query
// ("https://host"). Empty when the address has no scheme or no host.
QString SitePatternOf(const QString& address);

// A pattern in the form the table keeps ("scheme://host", lower case, "*" allowed as the scheme
// and as the first label, the host canonical); empty when the text is no such pattern. A
// wildcard stands for the names under a domain, so none is taken on an IP address.
QString NormalizedPattern(const QString& text);

// True for the hosts of the local network: a name without a dot, "localhost", a loopback
// address, an IPv4 private-network address (10/8, 172.16/12, 192.168/16) or an IPv6 local
// one (fc00::/7, fe80::/10).
bool IsIntranetHost(const QString& host);

// One consistent reading of the mappings and rules. Immutable, so any thread may use it.
class ZoneTable {
public:
    ZoneTable() = default;
    ZoneTable(QList<ZoneMapping> mappings, QHash<quint64, quint32> policies);

    // The zone of the address: file:, qrc: and about: addresses are My Computer; a mapped site
    // its mapped zone (the exact host before wildcard domains, the longest domain first, the
    // scheme's own mapping before "*"; hosts compared canonical); then the local network is
    // Local intranet, and any other address Internet. A blob: or filesystem: address is of the
    // zone of the site that made it (one whose maker had no address, Internet). An address that
    // cannot be read has none (-1).
    int ZoneOf(const QUrl& url) const;
    int ZoneOf(const QString& address) const { return ZoneOf(QUrl(address)); }
    // The mapping that decides the address's zone; empty when none does.
    QString MatchingPattern(const QUrl& url) const;

    // The rule's policy in the zone: as stored, or the zone's default (allowed in zones 0 to 3,
    // refused in Restricted sites).
    quint32 Policy(int zone, quint32 action) const;
    // True when the rule lets the zone's pages do it: only the allow policy does (a prompt
    // cannot be shown by the engine, so it refuses).
    bool Allows(int zone, quint32 action) const { return Policy(zone, action) == kPolicyAllow; }

    const QList<ZoneMapping>& Mappings() const { return mappings_; }

    static quint32 DefaultPolicy(int zone, quint32 action);

private:
    static quint64 Key(int zone, quint32 action) { return (quint64(quint32(zone)) << 32) | action; }
    QList<ZoneMapping> mappings_;
    QHash<QString, int> byPattern_;
    QHash<quint64, quint32> policies_;
};

// Reads and changes the zone data in a registry store.
class ZoneManager {
public:
    // The process-wide manager on the process-wide registry store.
    static ZoneManager& instance();
    // A manager on `store`; without one it uses the process-wide store at every call.
    explicit ZoneManager(RegistryStore* store = nullptr);

    // The current table, read again when the store has changed. UI thread or any thread.
    std::shared_ptr<const ZoneTable> Table();
    // The table last read, without looking at the store: for the engine's threads.
    std::shared_ptr<const ZoneTable> LastTable() const;

    int MapUrlToZone(const QString& address) { return Table()->ZoneOf(address); }

    // 0 when the mapping now exists; -1 for a pattern that is no site pattern or a zone that
    // takes none (only 1, 2 and 4 do); 2 when it could not be stored.
    int SetZoneMapping(int zone, const QString& pattern);
    // 0 when the mapping is gone; 2 when the zone held no such mapping or it could not be
    // stored.
    int DeleteZoneMapping(int zone, const QString& pattern);

    quint32 ZoneActionPolicy(int zone, quint32 action) { return Table()->Policy(zone, action); }
    bool SetZoneActionPolicy(int zone, quint32 action, quint32 policy);

private:
    // One mapping as the store holds it: the host's key and the scheme's value.
    struct StoredMapping {
        QString key;
        QString scheme;
    };
    RegistryStore& Store() const;
    std::shared_ptr<const ZoneTable> Read(RegistryStore& store) const;
    // The stored mappings of the pattern's site, however their hosts are spelt.
    QList<StoredMapping> Spellings(RegistryStore& store, const QString& pattern) const;
    // Deletes the mapping, and its host's key once that holds nothing else; false when the
    // store kept it.
    bool Remove(RegistryStore& store, const StoredMapping& mapping) const;

    RegistryStore* store_;
    mutable QMutex mutex_;
    std::shared_ptr<const ZoneTable> table_;
    QString readFolder_;
    quint64 readCount_ = 0;
};

}  // namespace platform
