// The window's settings written as it closes: one change of the settings file, holding only
// what this window changed, so another instance's changes made meanwhile are kept.

#include "ui/main_window_fixture.h"

using namespace mainwindowtest;
using platform::Hive;

namespace {

class ExitSettingsTest : public MainWindowFixture {};

TEST_F(ExitSettingsTest, ClosingWritesOneChangeAndKeepsAnotherInstancesSettings) {
    SetHost("dms.example");
    Open();
    window_->showMaximized();
    QTRY_VERIFY(window_->isMaximized());
    platform::RegistryStore& store = platform::RegistryStore::instance();

    // Another instance, on the same files, changes settings this window read as it opened and
    // writes again as it closes.
    platform::RegistryStore otherStore(store.folder());
    TCVOptions other(&otherStore);
    ASSERT_TRUE(other.SetBool(TCVBoolOption::ShowGo, false));
    ASSERT_TRUE(other.SetInt(TCVIntOption::LimitTitleLength, 77));
    ASSERT_TRUE(other.SetBool(TCVBoolOption::ViewLinksBar, false));
    const quint64 before = store.changeCount(Hive::CurrentUser);

    window_.reset();

    EXPECT_LE(store.changeCount(Hive::CurrentUser), before + 1);
    TCVOptions after(&otherStore);
    EXPECT_FALSE(after.GetBool(TCVBoolOption::ShowGo));
    EXPECT_EQ(after.GetInt(TCVIntOption::LimitTitleLength), 77);
    EXPECT_FALSE(after.GetBool(TCVBoolOption::ViewLinksBar));
    // What the window did change is written.
    EXPECT_TRUE(after.GetBool(TCVBoolOption::Maximized));
}

}  // namespace
