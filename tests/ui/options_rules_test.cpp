#include "ui/options_fixture.h"

#include <QMessageBox>
#include <QRadioButton>

#include "core/folders.h"
#include "options/term_list_dialog.h"
#include "platform/registry/registry_store.h"
#include "platform/system/associations.h"
#include "platform/system/default_browser.h"

using namespace optionstest;
using testsupport::WriteFile;

namespace {

class OptionsRulesTest : public OptionsFixture {
protected:
    void TearDown() override {
        if (!adminHive_.isEmpty()) QFile::remove(adminHive_);
        OptionsFixture::TearDown();
    }
    // The administrator's settings for every user, with the names given locked; the settings
    // store is opened again so that it reads them.
    void LockForEveryUser(const QList<std::pair<QString, QString>>& values) {
        QStringList entries;
        for (const auto& [name, data] : values)
            entries << QStringLiteral(
                           R"({"name": "%1", "type": "SZ", "data": "%2", "locked": true})")
                           .arg(name, data);
        const QString folder = platform::RegistryStore::SystemSettingsFolders().value(0);
        ASSERT_FALSE(folder.isEmpty());
        adminHive_ = folder + "/HKCU.json";
        ASSERT_TRUE(WriteFile(
            adminHive_,
            QStringLiteral(
                R"({"keys": [{"key": "Software\\Marrowby\\brisk\\CurrentVersion", "values": [%1]}]})")
                .arg(entries.join(", "))
                .toUtf8()));
        ReopenOptions();
    }
    QString adminHive_;
};

// A setting the administrator locked shows the locked value, disabled, with a hint saying why;
// OK never writes it, and the running window keeps the locked value.
TEST_F(OptionsRulesTest, ALockedSettingShowsDisabledAndSurvivesOk) {
    ASSERT_TRUE(Options().WriteStrValue("DataEntryMode", "0"));
    LockForEveryUser({{"DataEntryMode", "1"}, {"LimitTitleLength", "50"}, {"NewAction", "1"}});
    ASSERT_TRUE(Options().IsLocked("DataEntryMode"));
    Open();
    WithOptions(
        [&](TfrmOptions* d) {
            ShowPage(d, Page::General);
            EXPECT_TRUE(d->chkDataEntryMode->isChecked());
            EXPECT_FALSE(d->chkDataEntryMode->isEnabled());
            EXPECT_EQ(d->chkDataEntryMode->toolTip(), TfrmOptions::LockedHint());
            // A click on the disabled box changes nothing.
            Click(d->chkDataEntryMode);
            EXPECT_TRUE(d->chkDataEntryMode->isChecked());
            ShowPage(d, Page::BrowserTabs);
            EXPECT_EQ(d->spnMaxTitle->value(), 50);
            EXPECT_FALSE(d->spnMaxTitle->isEnabled());
            EXPECT_FALSE(d->chkLimitTitles->isEnabled());
            ShowPage(d, Page::NewTabs);
            EXPECT_TRUE(d->radNewActionCurrent->isChecked());
            EXPECT_FALSE(d->radNewActionHome->isEnabled());
            // An unlocked neighbour is still the user's.
            EXPECT_TRUE(d->chkOpenNewAtEnd->isEnabled());
            ClickOn(d, Page::BrowserTabs, d->chkOpenNewAtEnd);
            ClickOn(d, Page::General, d->chkCleanOnClose);
        },
        true);
    EXPECT_TRUE(window_->Settings().DataEntryMode);
    EXPECT_EQ(Options().GetInt(TCVIntOption::LimitTitleLength), 50);
    EXPECT_TRUE(Options().GetBool(TCVBoolOption::CleanOnClose));
    // The user's own values: the locked ones as they were (none, or the user's own "0").
    platform::RegistryStore userOnly(Options().store().folder());
    TCVOptions own(&userOnly);
    EXPECT_EQ(own.ReadStrValue("DataEntryMode", "absent"), "0");
    EXPECT_EQ(own.ReadStrValue("LimitTitleLength", "absent"), "absent");
    EXPECT_EQ(own.ReadStrValue("NewAction", "absent"), "absent");
    EXPECT_EQ(own.ReadStrValue("CleanOnClose", "absent"), "1");
}

// The start-up view is checked before anything is written: a missing view keeps the dialog
// open on the Startup page with the message, and neither the settings nor the associations
// change; a view file that is there is stored.
TEST_F(OptionsRulesTest, AMissingStartupViewStopsOkBeforeAnythingIsWritten) {
    Open();
    const QString view = GetViewsFolder(&Options()) + "Monday.kgp";
    const auto before = Files();
    bool messageShown = false;
    WithOptions(
        [&](TfrmOptions* d) {
            ShowPage(d, Page::DefaultBrowser);
            ToggleItem(d->clbDefaultBrowser, 0);
            ClickOn(d, Page::General, d->chkCleanOnClose);
            ClickOn(d, Page::Startup, d->rdoStartupAmbixGroup);
            EXPECT_TRUE(d->edtStartupAmbixGroup->isEnabled());
            Type(d->edtStartupAmbixGroup, view);
            ShowPage(d, Page::General);
            testsupport::WhenModal<QMessageBox>(
                [&](QMessageBox* box) {
                    messageShown = true;
                    EXPECT_EQ(box->objectName(), TfrmOptions::kStartupViewMessageName);
                    EXPECT_EQ(box->text(), Text("GLOBAL", "StartupKeeperGroup"));
                    box->button(QMessageBox::Ok)->click();
                },
                {5000, 3000});
            Click(d->cmdOK);
            EXPECT_TRUE(messageShown);
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(d->CurrentPage(), Page::Startup);
            EXPECT_EQ(d->focusWidget(), d->edtStartupAmbixGroup);
            EXPECT_EQ(Changed(before, Files()), "");
            // With the view there, OK goes through.
            ASSERT_TRUE(WriteFile(view, "[KeeperGroup]\n"));
        },
        true);
    EXPECT_EQ(Stored("StartupMode"), "KeeperGroup");
    EXPECT_EQ(Stored("StartupKeeperGroup"), view);
    EXPECT_EQ(window_->Settings().StartupMode, "KeeperGroup");
    EXPECT_EQ(Stored("CleanOnClose"), "1");
    EXPECT_EQ(platform::ReadAssociation(Options().store(), "htmlfile").Verb, platform::kShellVerb);
}

// The scanner's word lists: terms lower-cased, once each, sorted, the whole list saved on OK;
// Cancel writes nothing.
TEST_F(OptionsRulesTest, TheTermListsStoreLowerCaseSortedTermsOnOkOnly) {
    struct Case {
        const char* button;
        const char* file;
        bool ok;
    };
    const Case cases[] = {{"cmdGoodTerms", "goodtrms.dat", true},
                          {"cmdBadTerms", "badtrms.dat", true},
                          {"cmdGoodTerms", "goodtrms.dat", false}};
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.ok ? " OK" : " Cancel"));
        const QString path = GetDataFolder(&Options()) + c.file;
        const QByteArray before = testsupport::ReadFile(path, "missing");
        QStringList shown;
        WithOptions(
            [&](TfrmOptions* d) {
                testsupport::WhenModal<TfrmTermList>(
                    [&](TfrmTermList* t) {
                        for (const char* term : {"Zebra Sharing", "zebra sharing", "Affiliates"}) {
                            Type(t->edtTerm, term);
                            Click(t->btnInsertUrl);
                        }
                        shown = t->Terms();
                        Click(c.ok ? t->cmdOK : t->cmdCancel);
                    },
                    {5000, 3000});
                ShowPage(d, Page::PrivacyScanner);
                Click(d->findChild<QPushButton*>(c.button));
            },
            false);
        EXPECT_EQ(shown.count("zebra sharing"), 1);
        EXPECT_TRUE(shown.contains("affiliates"));
        QStringList sorted = shown;
        sorted.sort();
        EXPECT_EQ(shown, sorted);
        if (c.ok) {
            EXPECT_EQ(TCVOptions::ReadListFile(path), shown);
        } else {
            EXPECT_EQ(testsupport::ReadFile(path, "missing"), before);
        }
    }
}

}  // namespace
