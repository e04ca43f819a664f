/*
 * Checks how the start reads its clean-up switches, how counts and names are put into message
 * texts, and how the user's ticks last from one run to the next. The first two are tables with one
 * function call for each row. The last writes choices through one settings store and reads them
 * through a second store on the same folder, so a value held only in memory would fail.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include "core/options.h"
#include "core/startup.h"
#include "platform/registry/registry_store.h"
#include "privacy/cleanup.h"

namespace {

TEST(StartupCleanUpMode, TheCleanSwitchesOpenTheWindowOrRunTheRememberedCleanUp) {
    struct Case {
        QStringList args;
        StartupCleanUp mode;
    };
    // One dash or two are accepted, and other arguments such as an address are passed over.
    const Case cases[] = {
        {{}, StartupCleanUp::None},
        {{"https://dms.example/"}, StartupCleanUp::None},
        {{"--clean"}, StartupCleanUp::OpenWindow},
        {{"-clean"}, StartupCleanUp::OpenWindow},
        {{"--cleano"}, StartupCleanUp::RunRemembered},
        {{"-cleano"}, StartupCleanUp::RunRemembered},
        {{"https://dms.example/", "-cleano"}, StartupCleanUp::RunRemembered},
        // The last one counts.
        {{"--cleano", "--clean"}, StartupCleanUp::OpenWindow},
        {{"-clean", "-cleano"}, StartupCleanUp::RunRemembered},
        // Exact, whole and case-sensitive.
        {{"--Clean"}, StartupCleanUp::None},
        {{"--cleanO"}, StartupCleanUp::None},
        {{"--clean=1"}, StartupCleanUp::None},
        {{" --cleano"}, StartupCleanUp::None},
        {{"clean"}, StartupCleanUp::None},
        {{"/cleano"}, StartupCleanUp::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartupCleanUpMode(c.args), c.mode) << c.args.join(' ').toStdString();
}

TEST(FillPlaceholders, FillsCountsAndNamesInOrderAndLeavesTheRest) {
    struct Case {
        QString format;
        QStringList values;
        QString text;
    };
    // Values are used up from left to right, whichever placeholder comes next. In the row with the
    // value "%s", searching the filled text again would put "b" into the inserted value and give
    // "b and %s" instead of "%s and b".
    const Case cases[] = {
        {"Task %d of %d. Cleaning %s...",
         {"2", "5", "Cookies"},
         "Task 2 of 5. Cleaning Cookies..."},
        {"%d tasks completed successfully", {"3"}, "3 tasks completed successfully"},
        // A text written for fewer values keeps what it cannot fill; extra values are unused.
        {"Task %d of %d", {"1"}, "Task 1 of %d"},
        {"%d items found", {"4", "x"}, "4 items found"},
        // Only %d and %s are placeholders; a value is never read as one.
        {"100% done, %x, %", {"1"}, "100% done, %x, %"},
        {"%s and %s", {"%s", "b"}, "%s and b"},
        {"", {"1"}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FillPlaceholders(c.format, c.values), c.text) << c.format.toStdString();
}

TEST(CleanUpChoice, StartsWithEverythingButCookiesAndIsRememberedAsTicked) {
    // The folder is declared before the store and the options, so it is destroyed last and exists
    // for as long as they use it.
    QTemporaryDir folder;
    platform::RegistryStore store(folder.path());
    TCVOptions options(&store);

    const TCleanUpChoice first = TCleanUpChoice::Remembered(options);
    EXPECT_EQ(first.Items,
              (QList<TCleanUpItem>{TCleanUpItem::Cache, TCleanUpItem::History,
                                   TCleanUpItem::TypedUrls, TCleanUpItem::LastOpenSites}));
    EXPECT_FALSE(first.CloseOnDone);

    // Items are compared as lists, so each row keeps the order in which they are read back. The
    // empty row matters because a choice with nothing ticked must not be mistaken for a first run
    // and get the defaults.
    const QList<QList<TCleanUpItem>> choices = {
        {TCleanUpItem::Cookies},
        {TCleanUpItem::Cache, TCleanUpItem::Cookies, TCleanUpItem::LastOpenSites},
        {},
        {TCleanUpItem::Cache, TCleanUpItem::History, TCleanUpItem::Cookies, TCleanUpItem::TypedUrls,
         TCleanUpItem::LastOpenSites},
    };
    bool closeOnDone = false;
    for (const QList<TCleanUpItem>& items : choices) {
        // Flipping before use gives true, false, true, false over the four rows, so each round has
        // to overwrite the value left by the one before.
        closeOnDone = !closeOnDone;
        TCleanUpChoice choice;
        choice.Items = items;
        choice.CloseOnDone = closeOnDone;
        ASSERT_TRUE(choice.Remember(options));
        // Read back through a store of its own, as the next run reads it.
        platform::RegistryStore again(folder.path());
        const TCleanUpChoice read = TCleanUpChoice::Remembered(TCVOptions(&again));
        EXPECT_EQ(read.Items, items);
        EXPECT_EQ(read.CloseOnDone, closeOnDone);
    }
    // The last row ticked everything, so the cookie value stored under this key must now be "1".
    EXPECT_EQ(store.stringValue(platform::Hive::CurrentUser,
                                QString::fromLatin1(TCVOptions::kRootKey) + "\\CurrentVersion",
                                "CleanUpCookies"),
              std::optional<QString>("1"));
}

}  // namespace
