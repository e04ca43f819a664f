/*
 * Builds each of the listed dialogs in turn and checks its window flags: a dialog with a title and
 * a close button, but no minimise, maximise or context help button. The dialogs are never shown,
 * since the flags can be read as soon as the constructor has run. The settings, strings, policy
 * and engine they take are set up once and shared by all of them.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "blocking/block_list_dialog.h"
#include "blocking/popup_policy.h"
#include "browser/page_dialogs.h"
#include "core/options.h"
#include "core/string_loader.h"
#include "platform/engine/scripted_browser.h"
#include "platform/registry/registry_store.h"
#include "support/app_globals.h"
#include "support/test_env.h"
#include "tabs/tab_list_dialogs.h"
#include "ui/engine_settings_dialog.h"
#include "views/organize_views_dialog.h"
#include "widgets/confirm.h"

namespace {

TEST(DialogFlags, EveryDialogHasACloseButtonAndNeitherMinimiseNorMaximise) {
    // The order of these locals matters. The registry lives in the temporary home, the options
    // point to the registry and the policy points to the options, so each must be built after, and
    // destroyed before, what it uses.
    testsupport::ScopedTestHome home;
    platform::RegistryStore registry{home.configHome() + "/brisklet/registry"};
    TCVOptions options{&registry};
    testsupport::ScopedStringLoader strings;
    PopupPolicy policy(&options);
    platform::ScriptedBrowser engine;
    QWidget owner;
    TTabListLines pages(1);
    pages[0].caption = QStringLiteral("Customer orders");

    // Functions instead of finished dialogs, so that only one dialog exists at a time. A new
    // dialog belongs in this table to be covered.
    const std::pair<const char*, std::function<QDialog*()>> dialogs[] = {
        {"confirm", [&] { return new TfrmConfirm(&owner); }},
        {"url blocking",
         [&] { return new TfrmBlockList(&owner, TfrmBlockList::UrlMode, &policy, &options); }},
        {"popup list",
         [&] { return new TfrmBlockList(&owner, TfrmBlockList::PopupMode, &policy, &options); }},
        {"close all list", [&] { return new TfrmCloseAll(&owner, pages); }},
        {"view tabs", [&] { return new TFlagTabForm(&owner, TFlagTabForm::SaveAsView, pages); }},
        {"open", [&] { return new TfrmOpen(&owner, {}, false); }},
        {"organize view",
         [&] { return new TfrmKeeperGroup(&owner, QDir(home.path()).filePath("v.kgp")); }},
        {"engine settings", [&] { return new EngineSettingsDialog(&owner); }},
        {"find", [&] { return new FindDialog(&owner, &engine); }},
        {"properties",
         [&] { return new PagePropertiesDialog(&owner, "Title", "http://a.test/", "HTML", ""); }},
        {"add favorite",
         [&] { return new AddFavoriteDialog(&owner, home.path(), "Name", "http://a.test/"); }},
    };
    for (const auto& [name, make] : dialogs) {
        SCOPED_TRACE(name);
        // Deletes the dialog at the end of the pass. It then leaves its parent, so `owner` does
        // not delete it a second time.
        std::unique_ptr<QDialog> dialog(make());
        const Qt::WindowFlags flags = dialog->windowFlags();
        // The window type is a value in the low bits, not a single flag. Qt::Dialog shares a bit
        // with Qt::Window, so the type has to be masked out and compared as a whole.
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
        // Named in full, so that window managers offer exactly these buttons.
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
        EXPECT_TRUE(flags & Qt::WindowTitleHint);
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);
    }
}

}  // namespace
