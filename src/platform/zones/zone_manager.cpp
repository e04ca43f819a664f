/*
 * Turns addresses into security zones and keeps the site mappings and zone rules in the registry
 * store. Hosts and patterns are first brought to one canonical spelling, so that lookups are plain
 * hash searches. ZoneManager reads the store into an immutable ZoneTable and swaps it in under a
 * mutex; Table() looks for changes first, while LastTable() hands out the last reading without
 * touching the store. Each setter writes to the store and then calls Table(), so that LastTable()
 * callers see the change too.
 */
#include "platform/zones/zone_manager.h"

#include <QHostAddress>
#include <QMutexLocker>

#include <algorithm>

#include "platform/registry/registry_store.h"

namespace platform {

namespace {

// Read loads just these actions. A new rule must be added here, or its stored policy never reaches
// the table and Policy answers with the default.
constexpr quint32 kRuleActions[] = {kActionRunPlugins, kActionRunScripts, kActionPersistentCookies,
                                    kActionSessionCookies};

// Rules are stored under their code in upper-case hex without a prefix: 0x1A02 is the value
// "1A02".
QString ActionValueName(quint32 action) {
    return QString::number(action, 16).toUpper();
}

bool IsLocalScheme(const QString& scheme) {
    return scheme == QLatin1String("file") || scheme == QLatin1String("qrc") ||
           scheme == QLatin1String("about");
}

// "scheme://host" split at "://"; false when the text has another form.
bool SplitPattern(const QString& pattern, QString* scheme, QString* host) {
    const qsizetype at = pattern.indexOf(QLatin1String("://"));
    // Position 0 means an empty scheme, which is refused like a missing "://".
    if (at <= 0) return false;
    *scheme = pattern.left(at);
    *host = pattern.mid(at + 3);
    return !host->isEmpty();
}

}  // namespace

QString InternetSettingsKey() {
    return QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");
}

// Each host is a subkey here, and each scheme a value in it whose number is the zone.
QString ZoneMapDomainsKey() {
    return InternetSettingsKey() + QStringLiteral("\\ZoneMap\\Domains");
}

QString ZoneKey(int zone) {
    return InternetSettingsKey() + QStringLiteral("\\Zones\\") + QString::number(zone);
}

QString ZoneName(int zone) {
    switch (zone) {
        case kZoneMyComputer:
            return QStringLiteral("My Computer");
        case kZoneIntranet:
            return QStringLiteral("Local intranet");
        case kZoneTrusted:
            return QStringLiteral("Trusted sites");
        case kZoneInternet:
            return QStringLiteral("Internet");
        case kZoneRestricted:
            return QStringLiteral("Restricted sites");
        default:
            return QString();
    }
}

QString CanonicalHost(const QString& text, bool* isAddress) {
    if (isAddress) *isAddress = false;
    QString host = text.trimmed().toLower();
    const bool bracketed = host.startsWith(u'[') && host.endsWith(u']');
    if (bracketed) host = host.mid(1, host.size() - 2);
    // "name." is the same name as "name", and "127.0.0.1." the same address.
    while (!bracketed && host.endsWith(u'.')) host.chop(1);
    if (host.isEmpty()) return QString();
    QHostAddress address;
    // An address in brackets is IPv6 only; a bare one also IPv4 in each of its spellings.
    if ((!bracketed || host.contains(u':')) && address.setAddress(host)) {
        if (isAddress) *isAddress = true;
        bool mapped = false;
        // The conversion also succeeds for a plain IPv4 address, so both forms leave in dotted
        // decimal; other IPv6 addresses go on to the next line.
        const quint32 v4 = address.toIPv4Address(&mapped);
        if (mapped) return QHostAddress(v4).toString();
        return address.toString().toLower();
    }
    // Brackets around anything but an IPv6 address make no host.
    if (bracketed) return QString();
    // A name that has no ASCII form is kept as lower-case text, so it can still be compared and
    // given a zone.
    const QByteArray ace = QUrl::toAce(host);
    return ace.isEmpty() ? host : QString::fromLatin1(ace).toLower();
}

QUrl ZoneAddressOf(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("blob") && scheme != QLatin1String("filesystem")) return url;
    return QUrl(url.path(QUrl::FullyEncoded));
}

QString SitePatternOf(const QString& address) {
    const QUrl url = ZoneAddressOf(QUrl(address.trimmed(), QUrl::TolerantMode));
    if (!url.isValid()) return QString();
    const QString scheme = url.scheme().toLower();
    const QString host = CanonicalHost(url.host(QUrl::FullyEncoded));
    if (scheme.isEmpty() || host.isEmpty()) return QString();
    // An IPv6 address keeps its brackets, as in the address.
    const QString shownHost = host.contains(u':') ? u'[' + host + u']' : host;
    return scheme + QStringLiteral("://") + shownHost;
}

QString NormalizedPattern(const QString& text) {
    QString scheme;
    QString host;
    if (!SplitPattern(text.trimmed().toLower(), &scheme, &host)) return QString();
    for (QChar c : scheme) {
        if (!(c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.' || c == u'*'))
            return QString();
    }
    // The star stands for a whole scheme; "http*" is refused.
    if (scheme.contains(u'*') && scheme != QLatin1String("*")) return QString();
    // Only the host: no user, port, path, query or fragment.
    if (host.contains(u'/') || host.contains(u'?') || host.contains(u'#') || host.contains(u'@') ||
        host.contains(u'\\'))
        return QString();
    const bool wildcard = host.startsWith(QLatin1String("*."));
    const QString name = wildcard ? host.mid(2) : host;
    // What follows a leading "*." must be a plain name, so "*.*.example" and "a.*.example" are
    // refused.
    if (name.isEmpty() || name.contains(u'*')) return QString();
    // An IPv6 address in brackets; any other colon is a port.
    const bool bracketed = name.startsWith(u'[');
    // A bracketed name must be closed and takes no wildcard; without brackets a colon would be a
    // port.
    if (bracketed ? (wildcard || !name.endsWith(u']')) : name.contains(u':')) return QString();
    bool isAddress = false;
    const QString canonical = CanonicalHost(name, &isAddress);
    if (canonical.isEmpty() || (wildcard && isAddress)) return QString();
    const QString shown = canonical.contains(u':') ? u'[' + canonical + u']' : canonical;
    return scheme + QStringLiteral("://") + (wildcard ? QStringLiteral("*.") : QString()) + shown;
}

bool IsIntranetHost(const QString& hostText) {
    QString host = hostText.toLower();
    if (host.startsWith(u'[') && host.endsWith(u']')) host = host.mid(1, host.size() - 2);
    if (host.isEmpty()) return false;
    QHostAddress address;
    if (address.setAddress(host)) {
        if (address.isLoopback()) return true;
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            const quint32 ip = address.toIPv4Address();
            return (ip >> 24) == 10 || (ip >> 20) == ((172u << 4) | 1u) || (ip >> 16) == 0xC0A8;
        }
        const Q_IPV6ADDR v6 = address.toIPv6Address();
        // An IPv4 address written as IPv6 belongs where the IPv4 address does.
        bool mapped = true;
        for (int i = 0; i < 10; ++i) mapped = mapped && v6[i] == 0;
        if (mapped && v6[10] == 0xff && v6[11] == 0xff) {
            const quint32 ip = (quint32(v6[12]) << 24) | (quint32(v6[13]) << 16) |
                               (quint32(v6[14]) << 8) | quint32(v6[15]);
            // Recurses once at most, since the text passed on is plain IPv4.
            return IsIntranetHost(QHostAddress(ip).toString());
        }
        // The first mask drops the lowest bit, so both fc and fd match; the second keeps two bits,
        // so fe80 to febf match.
        return (v6[0] & 0xfe) == 0xfc || (v6[0] == 0xfe && (v6[1] & 0xc0) == 0x80);
    }
    if (host.endsWith(u'.')) host.chop(1);
    return host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")) ||
           !host.contains(u'.');
}

ZoneTable::ZoneTable(QList<ZoneMapping> mappings, QHash<quint64, quint32> policies)
    : mappings_(std::move(mappings)), policies_(std::move(policies)) {
    // Reads the member, because the parameter has been moved from. A later duplicate pattern would
    // replace an earlier one here; Read passes each pattern once.
    for (const ZoneMapping& m : mappings_) byPattern_.insert(m.pattern, m.zone);
}

// Decides when nothing usable is stored. The action makes no difference, and every zone number but
// Restricted comes out as allowed, kZoneUnknown included.
quint32 ZoneTable::DefaultPolicy(int zone, quint32) {
    return zone == kZoneRestricted ? kPolicyDisallow : kPolicyAllow;
}

quint32 ZoneTable::Policy(int zone, quint32 action) const {
    const auto found = policies_.constFind(Key(zone, action));
    return found != policies_.constEnd() ? *found : DefaultPolicy(zone, action);
}

QString ZoneTable::MatchingPattern(const QUrl& address) const {
    const QUrl url = ZoneAddressOf(address);
    const QString scheme = url.scheme().toLower();
    bool isAddress = false;
    QString host = CanonicalHost(url.host(QUrl::FullyEncoded), &isAddress);
    if (scheme.isEmpty() || host.isEmpty() || byPattern_.isEmpty()) return QString();
    // Patterns keep IPv6 brackets and CanonicalHost drops them, so they are put back before the
    // lookup.
    if (host.contains(u':')) host = u'[' + host + u']';
    const QString star = QStringLiteral("*");
    for (const QString& s : {scheme, star}) {
        const QString exact = s + QStringLiteral("://") + host;
        if (byPattern_.contains(exact)) return exact;
    }
    // An IP address has no names under it.
    if (isAddress) return QString();
    // Wildcard domains, the longest first: "*.a.b.c", then "*.b.c", "*.c".
    QString domain = host;
    while (!domain.isEmpty()) {
        for (const QString& s : {scheme, star}) {
            const QString wild = s + QStringLiteral("://*.") + domain;
            if (byPattern_.contains(wild)) return wild;
        }
        const qsizetype dot = domain.indexOf(u'.');
        if (dot < 0) break;
        domain = domain.mid(dot + 1);
    }
    return QString();
}

int ZoneTable::ZoneOf(const QUrl& address) const {
    if (!address.isValid() || address.isEmpty()) return kZoneUnknown;
    // Unwrapping comes first, so the checks below see the maker's address. The two differ only if
    // something was unwrapped, which keeps an ordinary address without a scheme out of the next
    // test and leaves it unknown.
    const QUrl url = ZoneAddressOf(address);
    // A blob made by a page without an address ("blob:null/...").
    if (url != address && (!url.isValid() || url.scheme().isEmpty())) return kZoneInternet;
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty()) return kZoneUnknown;
    // Tested before the mappings, so no mapping can move a local address to another zone.
    if (IsLocalScheme(scheme)) return kZoneMyComputer;
    const QString host = CanonicalHost(url.host(QUrl::FullyEncoded));
    // An address with a scheme but no host, such as data:, counts as Internet.
    if (host.isEmpty()) return kZoneInternet;
    const QString pattern = MatchingPattern(url);
    // A mapping comes before the local-network test, so an intranet host can be put into
    // Restricted sites.
    if (!pattern.isEmpty()) return byPattern_.value(pattern);
    return IsIntranetHost(host) ? kZoneIntranet : kZoneInternet;
}

ZoneManager& ZoneManager::instance() {
    static ZoneManager manager;
    return manager;
}

// Starts with an empty table, so LastTable() never returns null; until the first Table() call it
// answers with the defaults.
ZoneManager::ZoneManager(RegistryStore* store)
    : store_(store), table_(std::make_shared<const ZoneTable>()) {}

RegistryStore& ZoneManager::Store() const {
    return store_ ? *store_ : RegistryStore::instance();
}

std::shared_ptr<const ZoneTable> ZoneManager::Read(RegistryStore& store) const {
    QList<ZoneMapping> mappings;
    const QString domains = ZoneMapDomainsKey();
    for (const QString& host : store.subKeyNames(Hive::CurrentUser, domains)) {
        const QString key = domains + u'\\' + host;
        for (const QString& scheme : store.valueNames(Hive::CurrentUser, key)) {
            const auto value = store.value(Hive::CurrentUser, key, scheme);
            if (!value || value->type != RegType::DWord) continue;
            const QString pattern = NormalizedPattern(scheme + QStringLiteral("://") + host);
            const int zone = int(value->number);
            // Skips entries that are no site pattern or have a zone outside 0 to 4, without giving
            // up the rest. A number too large for int turns negative and is skipped as well.
            if (pattern.isEmpty() || zone < kZoneMyComputer || zone >= kZoneCount) continue;
            // One site spelt in two ways ("host." and "host"): the canonical spelling, as this
            // program writes it, holds.
            const auto same =
                std::find_if(mappings.begin(), mappings.end(),
                             [&](const ZoneMapping& m) { return m.pattern == pattern; });
            // The result does not depend on the order of the keys. With "a.example." at 2 and
            // "a.example" at 4, both give the same pattern, but only the second host ends it, so 4
            // holds either way.
            if (same == mappings.end())
                mappings.append({pattern, zone});
            else if (pattern.endsWith(QStringLiteral("://") + host.toLower()))
                same->zone = zone;
        }
    }
    QHash<quint64, quint32> policies;
    for (int zone = 0; zone < kZoneCount; ++zone) {
        for (quint32 action : kRuleActions) {
            const auto value =
                store.value(Hive::CurrentUser, ZoneKey(zone), ActionValueName(action));
            // A missing value or one of another type is left out, so Policy falls back to the
            // zone's default.
            if (value && value->type == RegType::DWord)
                policies.insert((quint64(quint32(zone)) << 32) | action, value->number);
        }
    }
    return std::make_shared<const ZoneTable>(std::move(mappings), std::move(policies));
}

std::shared_ptr<const ZoneTable> ZoneManager::Table() {
    RegistryStore& store = Store();
    const QString folder = store.folder();
    // Taken before reading: a change made during Read leaves an older count behind, and the next
    // call reads again.
    const quint64 count = store.changeCount(Hive::CurrentUser);
    {
        QMutexLocker lock(&mutex_);
        // The folder is compared too, since a count means nothing for another store. A count of 0
        // never proves the table current, so it forces a reading.
        if (folder == readFolder_ && count == readCount_ && count != 0) return table_;
    }
    // Reads without the lock, so the engine's threads in LastTable() do not wait for the registry.
    std::shared_ptr<const ZoneTable> table = Read(store);
    QMutexLocker lock(&mutex_);
    table_ = table;
    readFolder_ = folder;
    readCount_ = count;
    return table;
}

// The lock covers only the copying of the pointer. The caller's copy keeps its table alive and
// unchanged even if Table() puts in a new one meanwhile.
std::shared_ptr<const ZoneTable> ZoneManager::LastTable() const {
    QMutexLocker lock(&mutex_);
    return table_;
}

// Gathers the whole list first, so callers can delete entries without disturbing the walk over the
// keys.
QList<ZoneManager::StoredMapping> ZoneManager::Spellings(RegistryStore& store,
                                                         const QString& pattern) const {
    QList<StoredMapping> found;
    const QString domains = ZoneMapDomainsKey();
    for (const QString& host : store.subKeyNames(Hive::CurrentUser, domains)) {
        const QString key = domains + u'\\' + host;
        for (const QString& scheme : store.valueNames(Hive::CurrentUser, key)) {
            if (NormalizedPattern(scheme + QStringLiteral("://") + host) == pattern)
                found.append({key, scheme});
        }
    }
    return found;
}

bool ZoneManager::Remove(RegistryStore& store, const StoredMapping& mapping) const {
    if (!store.deleteValue(Hive::CurrentUser, mapping.key, mapping.scheme)) return false;
    // The host's key may still hold other schemes or subkeys, so it goes only when both lists are
    // empty.
    if (store.valueNames(Hive::CurrentUser, mapping.key).isEmpty() &&
        store.subKeyNames(Hive::CurrentUser, mapping.key).isEmpty())
        store.deleteKey(Hive::CurrentUser, mapping.key);
    return true;
}

int ZoneManager::SetZoneMapping(int zone, const QString& text) {
    const QString pattern = NormalizedPattern(text);
    if (pattern.isEmpty()) return -1;
    if (zone != kZoneIntranet && zone != kZoneTrusted && zone != kZoneRestricted) return -1;
    QString scheme;
    QString host;
    // Cannot fail here, as a normalized pattern has both parts.
    SplitPattern(pattern, &scheme, &host);
    RegistryStore& store = Store();
    const QString key = ZoneMapDomainsKey() + u'\\' + host;
    // A site is in one zone at a time: its mapping to another zone goes, also where another
    // program spelt its host in another way.
    if (!store.setValue(Hive::CurrentUser, key, scheme, RegValue::fromDWord(quint32(zone))))
        return 2;
    for (const StoredMapping& other : Spellings(store, pattern)) {
        if (other.key.compare(key, Qt::CaseInsensitive) != 0 ||
            other.scheme.compare(scheme, Qt::CaseInsensitive) != 0)
            Remove(store, other);
    }
    Table();
    return 0;
}

int ZoneManager::DeleteZoneMapping(int zone, const QString& text) {
    const QString pattern = NormalizedPattern(text);
    if (pattern.isEmpty()) return 2;
    RegistryStore& store = Store();
    // Every spelling of the site's host that puts it into the zone goes.
    bool removed = false;
    for (const StoredMapping& mapping : Spellings(store, pattern)) {
        const auto value = store.value(Hive::CurrentUser, mapping.key, mapping.scheme);
        // A mapping of the same site to another zone stays.
        if (!value || value->type != RegType::DWord || int(value->number) != zone) continue;
        if (Remove(store, mapping)) removed = true;
    }
    // Read again even if nothing was removed, so LastTable() follows the store.
    Table();
    return removed ? 0 : 2;
}

// Any action or policy number is stored as given; only the zone is checked.
bool ZoneManager::SetZoneActionPolicy(int zone, quint32 action, quint32 policy) {
    if (zone < 0 || zone >= kZoneCount) return false;
    const bool stored = Store().setValue(Hive::CurrentUser, ZoneKey(zone), ActionValueName(action),
                                         RegValue::fromDWord(policy));
    Table();
    return stored;
}

}  // namespace platform
