/*
 * Removes stored browsing data kind by kind and keeps the user's choice of kinds in the settings.
 * RunCleanUp walks the kinds in a fixed order and hands each chosen one to CleanUpItem, which
 * turns to the engine, the registry, the icon stores or a callback of the window and answers with
 * a bool. The text from CleanUpItemKey ties the parts together, since it forms the settings value
 * names and picks the language text. Failures are only returned, so telling the user is up to the
 * caller.
 */
#include "privacy/cleanup.h"

#include "core/options.h"
#include "core/string_loader.h"
#include "core/url_cache.h"
#include "platform/engine/stored_data.h"
#include "platform/registry/registry_store.h"
#include "tabs/page_icon_cache.h"

namespace {

// Cache gives "CleanUpCache", for example. A changed key would no longer find the stored tick, and
// the default would apply again.
QString ValueName(TCleanUpItem item) {
    return QStringLiteral("CleanUp") + CleanUpItemKey(item);
}

const QString kCloseOnDoneValue = QStringLiteral("CleanUpCloseOnDone");

// Success is read from the registry afterwards, not from the delete and create calls: the key must
// exist and hold neither values nor subkeys.
bool ClearTypedUrls() {
    platform::RegistryStore& store = platform::RegistryStore::instance();
    const QString key = QString::fromLatin1(kTypedUrlsKey);
    // Deleted and made again empty, as the address bar's own clear command leaves it.
    store.deleteKey(platform::Hive::CurrentUser, key);
    store.createKey(platform::Hive::CurrentUser, key);
    return store.keyExists(platform::Hive::CurrentUser, key) &&
           store.valueNames(platform::Hive::CurrentUser, key).isEmpty() &&
           store.subKeyNames(platform::Hive::CurrentUser, key).isEmpty();
}

bool ClearSiteIcons(PageIconCache* icons) {
    if (icons) {
        // The default page icon is the program's own, not a site's: it stays.
        const std::optional<QString> programIcon =
            icons->Value(QString::fromLatin1(PageIconCache::kDefaultEntry));
        // The default entry has to be read before this call, because it is put back from that copy
        // afterwards.
        icons->Clear();
        if (programIcon) {
            const int index = programIcon->toInt();
            icons->Add(QString::fromLatin1(PageIconCache::kDefaultEntry), index);
        }
    }
    return core::ClearUrlCache();
}

}  // namespace

QString CleanUpItemKey(TCleanUpItem item) {
    switch (item) {
        case TCleanUpItem::Cache:
            return QStringLiteral("Cache");
        case TCleanUpItem::History:
            return QStringLiteral("History");
        case TCleanUpItem::Cookies:
            return QStringLiteral("Cookies");
        case TCleanUpItem::TypedUrls:
            return QStringLiteral("TypedUrls");
        case TCleanUpItem::LastOpenSites:
            return QStringLiteral("LastOpenSites");
    }
    return {};
}

// Without a string loader the untranslated key stands in, so the name is not empty for a known
// item.
QString CleanUpItemName(TCleanUpItem item) {
    const TStringLoader* loader = StringLoader();
    return loader ? loader->GetText(QStringLiteral("CLEANUP"), CleanUpItemKey(item))
                  : CleanUpItemKey(item);
}

TCleanUpChoice TCleanUpChoice::Remembered(const TCVOptions& options) {
    TCleanUpChoice choice;
    for (TCleanUpItem item : kCleanUpItems) {
        if (options.ReadBoolValue(ValueName(item), item != TCleanUpItem::Cookies))
            choice.Items << item;
    }
    choice.CloseOnDone = options.ReadBoolValue(kCloseOnDoneValue, false);
    return choice;
}

// Unticked items are written as false too; left out, they would come back ticked through the
// default of Remembered. The batch gives one result for all the values.
bool TCleanUpChoice::Remember(TCVOptions& options) const {
    TCVOptions::TChangeBatch batch(options);
    for (TCleanUpItem item : kCleanUpItems) options.WriteBoolValue(ValueName(item), Has(item));
    options.WriteBoolValue(kCloseOnDoneValue, CloseOnDone);
    return batch.Commit();
}

bool CleanUpItem(TCleanUpItem item, const TCleanUpTargets& targets) {
    platform::EngineStoredData& engine = platform::EngineStoredData::current();
    switch (item) {
        case TCleanUpItem::Cache: {
            // Called on a line of its own so that a failing engine cache does not keep the site
            // icons from being cleared; both results count.
            const bool engineCache = engine.ClearCache();
            return ClearSiteIcons(targets.IconCache) && engineCache;
        }
        case TCleanUpItem::History:
            return engine.ClearVisitedLinks();
        case TCleanUpItem::Cookies:
            return engine.ClearCookies();
        case TCleanUpItem::TypedUrls:
            return ClearTypedUrls();
        case TCleanUpItem::LastOpenSites:
            // No callback means there are no closed tabs to forget, which counts as success.
            if (targets.ForgetClosedTabs) targets.ForgetClosedTabs();
            return true;
    }
    return false;
}

// A failed kind does not stop the ones after it. The order is that of kCleanUpItems, whatever the
// order in the choice.
QList<TCleanUpItem> RunCleanUp(const TCleanUpChoice& choice, const TCleanUpTargets& targets) {
    QList<TCleanUpItem> failed;
    for (TCleanUpItem item : kCleanUpItems) {
        if (choice.Has(item) && !CleanUpItem(item, targets)) failed << item;
    }
    return failed;
}

// "%d of %d: %s" with "1", "3" and "Cache" gives "1 of 3: Cache". The letter after the percent
// sign does not matter, and inserted values are not searched again, so a "%s" inside a value stays
// as text.
QString FillPlaceholders(const QString& format, const QStringList& values) {
    QString text;
    int next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('%') && i + 1 < format.size() && next < values.size() &&
            (format.at(i + 1) == QLatin1Char('d') || format.at(i + 1) == QLatin1Char('s'))) {
            text += values.at(next++);
            ++i;
            continue;
        }
        text += c;
    }
    return text;
}
