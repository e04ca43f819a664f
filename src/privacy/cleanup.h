#pragma once

// The privacy clean-up: removes, kind by kind, what the program and its engine keep of the
// user's browsing. Files are deleted; nothing is overwritten first (on today's file systems and
// disks overwriting a file in place gives no assurance that the old data is gone).

#include <QList>
#include <QString>

#include <functional>

class PageIconCache;
class TCVOptions;

// The kinds the clean-up removes, in the order the window lists them.
enum class TCleanUpItem {
    Cache,          // the engine's cache and the site-icon cache
    History,        // the engine's record of visited links
    Cookies,        // every cookie of the engine
    TypedUrls,      // the typed addresses kept under the engine's registry branch
    LastOpenSites,  // the recently closed tabs
};

inline constexpr TCleanUpItem kCleanUpItems[] = {TCleanUpItem::Cache, TCleanUpItem::History,
                                                 TCleanUpItem::Cookies, TCleanUpItem::TypedUrls,
                                                 TCleanUpItem::LastOpenSites};

// The item's key in the language section "CLEANUP" ("Cache", "History", ...).
QString CleanUpItemKey(TCleanUpItem item);
// The item's name as the user reads it.
QString CleanUpItemName(TCleanUpItem item);

// The registry key of the typed addresses (HKEY_CURRENT_USER).
inline constexpr char kTypedUrlsKey[] = "Software\\Microsoft\\Internet Explorer\\TypedUrls";

// What the user ticked last time, remembered in the settings store (one value per item,
// "CleanUp" followed by the item's key, and "CleanUpCloseOnDone").
struct TCleanUpChoice {
    QList<TCleanUpItem> Items;
    bool CloseOnDone = false;

    bool Has(TCleanUpItem item) const { return Items.contains(item); }
    // Until the user has chosen: everything but the cookies (they hold the DMS log-on).
    static TCleanUpChoice Remembered(const TCVOptions& options);
    // False when the settings store could not be written.
    bool Remember(TCVOptions& options) const;
};

// What the clean-up removes that lives in the running window; either may be missing (before the
// window exists both are empty anyway).
struct TCleanUpTargets {
    std::function<void()> ForgetClosedTabs;
    PageIconCache* IconCache = nullptr;
};

// Removes one kind. False when some of it is still there afterwards.
bool CleanUpItem(TCleanUpItem item, const TCleanUpTargets& targets);
// Removes every kind of `choice`, in order; returns the kinds that could not be removed whole.
QList<TCleanUpItem> RunCleanUp(const TCleanUpChoice& choice, const TCleanUpTargets& targets);

// Fills the "%d" and "%s" placeholders of a language text with `values`, in order. Placeholders
// beyond the values are left as they are, so a text written for other values shows, never breaks.
QString FillPlaceholders(const QString& format, const QStringList& values);
