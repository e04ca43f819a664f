#include <gtest/gtest.h>

#include "core/options.h"
#include "core/string_loader.h"
#include "platform/registry/registry_store.h"
#include "support/app_globals.h"
#include "support/test_env.h"

namespace {

// The program's settings store and language loader as they stand.
struct Installed {
    TCVOptions* options;
    TStringLoader* loader;
    bool operator==(const Installed&) const = default;
};

Installed Current() {
    return {AppOptions(), StringLoader()};
}

// Whatever a test installed before: nothing, or a store and a loader of its own.
TEST(ScopedAppGlobals, InstallsItsOwnAndPutsBackWhatWasInstalledBefore) {
    const Installed original = Current();
    testsupport::ScopedTestHome home;
    platform::RegistryStore registry{home.configHome() + "/brisklet/registry"};
    TCVOptions outerOptions{&registry};
    TStringLoader outerLoader;
    for (const Installed before :
         {Installed{nullptr, nullptr}, Installed{&outerOptions, &outerLoader}}) {
        SCOPED_TRACE(before.options ? "a store and a loader before" : "nothing before");
        SetAppOptions(before.options);
        SetStringLoader(before.loader);
        {
            testsupport::ScopedAppGlobals globals;
            const Installed own{&globals.Options(), &globals.Loader()};
            EXPECT_EQ(Current(), own);
            EXPECT_NE(own.options, &outerOptions);
            EXPECT_NE(own.loader, &outerLoader);
            {
                // A loader of a test's own inside: the fixture's loader is back after it.
                testsupport::ScopedStringLoader strings;
                EXPECT_EQ(StringLoader(), &strings.Loader());
                EXPECT_EQ(AppOptions(), own.options);
            }
            EXPECT_EQ(Current(), own);
        }
        EXPECT_EQ(Current(), before);
    }
    SetAppOptions(original.options);
    SetStringLoader(original.loader);
}

// The store is on the registry of the home in force when it was made, never on one an earlier
// test left behind.
TEST(ScopedAppGlobals, StoreIsOnTheRegistryOfTheCurrentHome) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        testsupport::ScopedTestHome home;
        testsupport::ScopedAppOptions options;
        EXPECT_TRUE(platform::RegistryStore::instance().folder().startsWith(home.configHome()))
            << platform::RegistryStore::instance().folder().toStdString();
    }
}

}  // namespace
