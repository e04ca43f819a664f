#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/ini_document.h"
#include "core/string_loader.h"
#include "support/test_env.h"

namespace {

TEST(StringLoader, GetTextGivesTheValueOrTheUndefinedText) {
    const TStringLoader loader;
    struct Case {
        QString section, key, expected;
    };
    const Case cases[] = {
        {"MAIN", "NotLoggedOn",
         "You may not open Views or Favorites until you have logged on to the DMS server."},
        {"main", "notloggedon",
         "You may not open Views or Favorites until you have logged on to the DMS server."},
        {"MAIN", "NoSuchKey", "UNDEFINED: MAIN > NoSuchKey"},
        {"NOSECTION", "OK", "UNDEFINED: NOSECTION > OK"},
        {"OPTIONS", "Caption", "Options"},
        {"", "", "UNDEFINED:  > "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loader.GetText(c.section, c.key), c.expected) << c.section.toStdString();
}

TEST(StringLoader, GetGlobalTextReadsSectionGlobal) {
    const TStringLoader loader;
    EXPECT_EQ(loader.GetGlobalText("Close"), "Close");
    EXPECT_EQ(loader.GetGlobalText("EmptyFolder"), "(Empty)");
    EXPECT_EQ(loader.GetGlobalText("Loading"), "Loading...");
    EXPECT_EQ(loader.GetGlobalText("NotLoggedOn"), "UNDEFINED: GLOBAL > NotLoggedOn");
}

TEST(StringLoader, ReadTextFallsBackToTheCallersDefault) {
    const TStringLoader loader;
    EXPECT_EQ(loader.ReadText("GLOBAL", "KeeperGroup", "x"), "View");
    EXPECT_EQ(loader.ReadText("GLOBAL", "Missing", "fallback"), "fallback");
    EXPECT_EQ(loader.ReadText("GLOBAL", "Missing"), QString());
    EXPECT_EQ(loader.ReadText("Missing", "OK", "d"), "d");
}

TEST(StringLoader, QuotedTextsAndFormatsAreExact) {
    const TStringLoader loader;
    EXPECT_EQ(loader.GetText("MAIN", "SecurityAdd").replace("%s", "Trusted sites"),
              "Add to Trusted sites zone");
    EXPECT_EQ(loader.GetText("POPUPKEEPER", "CountLabel"), "Popups blocked: %s");
    EXPECT_EQ(loader.GetText("OPEN", "BrowseFilter"),
              "Web Documents (*.htm, *.html, *.mht)|*.htm;*.html;*.mht|Any file (*.*)|*.*");
    EXPECT_EQ(loader.GetText("MAIN", "MenuToolsClearAddressesHint").section('|', 0, 0),
              "Clear Address History");
    EXPECT_EQ(loader.GetText("MAIN", "MenuToolsCleanUpHint"), "Clean Up|Shows the Clean Up form");
    EXPECT_EQ(loader.GetText("KEEPERGROUP_LIST", "Caption"), "Select View Tabs");
    EXPECT_EQ(loader.GetGlobalText("PopupNotifyDontAsk"), "Don't show me this message again.");
}

TEST(StringLoader, ChosenLanguageFileStillGivesTheBuiltInTexts) {
    QTemporaryDir dir;
    const QString other = dir.filePath("german.ini");
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "[INFO]\nLanguage=Deutsch\n[GLOBAL]\nClose=Schlie\xC3\x9F"
        "en\nOnlyHere=x\n");
    file.close();

    const TStringLoader loader(other);
    EXPECT_EQ(loader.GetGlobalText("Close"), "Close");
    EXPECT_EQ(loader.GetGlobalText("OnlyHere"), "UNDEFINED: GLOBAL > OnlyHere");
    EXPECT_EQ(loader.GetText("INFO", "Language"), "English");
}

TEST(StringLoader, LocalizeStringReplacesOnlyKnownPlaceholders) {
    TStringLoader loader;
    QObject form;
    loader.LocalizeForm(&form, "OPEN");
    EXPECT_EQ(loader.currentSection(), "OPEN");
    struct Case {
        QString in, out;
    };
    const Case cases[] = {
        {"__CheckPrompt", "Open on new browser tab"},  // current section
        {"__checkprompt", "Open on new browser tab"},
        {"~~Close", "Close"},                // GLOBAL
        {"~~CheckPrompt", "~~CheckPrompt"},  // not a GLOBAL key
        {"__Close", "__Close"},              // not an OPEN key
        {"__MissingKey", "__MissingKey"},    // missing: the placeholder stays
        {"__", "__"},
        {"~~", "~~"},
        {"OK", "OK"},  // no placeholder
        {"_CheckPrompt", "_CheckPrompt"},
        {" __CheckPrompt", " __CheckPrompt"},  // only at the very start
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(loader.LocalizeString(c.in), c.out) << c.in.toStdString();
}

TEST(StringLoader, GlobalLoaderIsInstalledAndClearedWithIt) {
    TStringLoader* const previous = StringLoader();
    {
        TStringLoader loader;
        SetStringLoader(&loader);
        EXPECT_EQ(StringLoader(), &loader);
        EXPECT_EQ(StringLoader()->GetGlobalText("Yes"), "Yes");
    }
    EXPECT_EQ(StringLoader(), nullptr);  // never left pointing at a destroyed loader
    SetStringLoader(previous);
}

// The language file's layout is a contract with translators and with every form: these lists
// are the sections and keys it must hold, in this order.
const char* const kSections[][2] = {
    {"INFO", "2"},
    {"GLOBAL", "53"},
    {"KEEPERGROUPS", "9"},
    {"CLOSE_ALL_LIST", "3"},
    {"KEEPERGROUP_LIST", "3"},
    {"CONFIRM", "6"},
    {"CUSTOMIZE_TOOLBAR", "7"},
    {"DEFAULT", "3"},
    {"FAVORITES_POPUP", "7"},
    {"OPEN", "7"},
    {"OPTIONS", "104"},
    {"SEARCH_ENGINE", "6"},
    {"QUICK_SEARCH", "5"},
    {"ALIASES", "5"},
    {"ADDRESS_TOOLS", "5"},
    {"TRANSLATORS", "5"},
    {"URL_BLOCKING", "4"},
    {"POPUPKEEPER", "9"},
    {"CLEANUP", "20"},  // 17, the notes that files are deleted and when the cache goes, the failure
    {"COOKIEINFO", "3"},
    {"PRIVACY_SCANNER", "2"},
    {"MAIN", "518"},  // 417, the page context menu's Print item and hint, the page dialogs'
                      // texts, the save failures of views and lists, the security and
                      // privacy settings and privacy report dialogs' texts, the
                      // engine settings dialog's script debugger box, the read failure of
                      // lists and the save failure of settings, the notice that no other
                      // browser could be started, the settings files set aside, kept in
                      // place, unreadable or not writable, files refused and the refusal
                      // of a script address, the administrator's settings file left out,
                      // the favorites organiser, import, export and links menu texts, the
                      // texts of a page's own dialogs, the names screen readers give the
                      // bars, status panels and list columns, the Views menu's Expand item,
                      // why an address or a server is refused, damaged favorites and views,
                      // the help that is missing and the end of a download
};

const QHash<QString, QStringList>& keyLists() {
    static const QHash<QString, QStringList> lists = {
        {"GLOBAL",
         QString("OK,Cancel,Reset,Up,Down,Yes,No,Go,Start,Back,Stop,Close,Find,Insert,Update,"
                 "Delete,Edit,Links,Customize,NewItem,Blank,Loading,PopupKeeper,KeeperGroup,"
                 "OpenAllFavorites,OpenAllFavoritesHint,Break,NoItems,EmptyFolder,Sort,"
                 "KeeperGroupDuplicate,PopupKeeperUrl,StartupKeeperGroup,StickyNameTitle,"
                 "StickyNamePrompt,StickyNameClear,StickyNameSet,OnlyInIE5,IEVersion,"
                 "PopupNotifyCaption,PopupNotifyMessage,PopupNotifyDontAsk,"
                 "PopupNotifyUnrequested,ClearAddressHistory,ClearAddressHistoryNote,"
                 "ClearGlobalHistory,RenameKeeperGroup,VersionNotifyCaption,VersionNotifyLabel,"
                 "VersionNotifyPrompt,ChangeRestart,DownloadersFound,DownloadersFoundPrompt")
             .split(',')},
        {"KEEPERGROUPS", QString("KeeperGroup,Caption,StickyMessage,StickyName,StickyNameColumn,"
                                 "Location,LocationColumn,LockedColumn,TabLocked")
                             .split(',')},
        {"CONFIRM",
         QString("CloseAll,ShutDown,CloseAllPrompt,ShutDownPrompt,Proceed,DontAsk").split(',')},
        {"OPEN",
         QString("Caption,Prompt,Label,Browse,BrowseTitle,BrowseFilter,CheckPrompt").split(',')},
        {"POPUPKEEPER", QString("Caption,Use,ListPrompt,CountLabel,BlockOnClose,BlockUnrequested,"
                                "BlockPlaySound,BlockSoundFilter,BrowseSoundFile")
                            .split(',')},
        {"CLEANUP", QString("Caption,ChooseLabel,ChoosePrompt,Cache,History,Cookies,AutoComplete,"
                            "AutoCompletePasswords,TypedUrls,LastOpenSites,ProcessingStatus,"
                            "CountStatus,DoneStatus,Mode1,Mode2,Mode3,CloseOnDone,DeleteNote,"
                            "FailedStatus,CacheAtClose")
                        .split(',')},
    };
    return lists;
}

QString builtInText() {
    // Constructing a loader registers the resource.
    const TStringLoader loader;
    return core::IniDocument::decodeBytes(testsupport::ReadFile(":/lang/cveng.ini"));
}

TEST(LanguageFile, SectionsComeInOrderWithTheirKeyCounts) {
    const TStringLoader loader;
    const core::IniDocument& doc = loader.document();
    QStringList expected;
    for (const auto& entry : kSections) {
        expected << entry[0];
        EXPECT_EQ(doc.keys(entry[0]).size(), QString(entry[1]).toInt()) << entry[0];
    }
    EXPECT_EQ(doc.sectionNames(), expected);
    EXPECT_EQ(doc.keys("INFO").first(), "Language");
}

TEST(LanguageFile, ListedSectionsHoldExactlyTheirKeysInOrder) {
    const TStringLoader loader;
    for (auto it = keyLists().cbegin(); it != keyLists().cend(); ++it)
        EXPECT_EQ(loader.document().keys(it.key()), it.value()) << it.key().toStdString();
}

TEST(LanguageFile, NoKeyIsWrittenTwiceAndNoValueIsEmpty) {
    const QString text = builtInText();
    const core::IniDocument doc = core::IniDocument::fromText(text);
    int entries = 0;
    for (const QString& line : text.split('\n')) {
        if (line.contains('=') && !line.startsWith(';')) ++entries;
    }
    int keys = 0;
    for (const QString& section : doc.sectionNames()) {
        keys += doc.keys(section).size();
        for (const QString& key : doc.keys(section))
            EXPECT_FALSE(doc.value(section, key).isEmpty()) << key.toStdString();
    }
    EXPECT_EQ(entries, keys);
    EXPECT_FALSE(text.contains('\r'));
}

TEST(LanguageFile, FormatKeysCarryOneStringPlaceholderAndOthersNone) {
    const TStringLoader loader;
    const core::IniDocument& doc = loader.document();
    const QStringList formatKeys = {
        "OPTIONS/UrlBlockCount",      "OPTIONS/Pixels",           "URL_BLOCKING/CountLabel",
        "POPUPKEEPER/CountLabel",     "MAIN/SecurityCurrentZone", "MAIN/SecurityAdd",
        "MAIN/SecurityAddHint",       "MAIN/SecurityRemove",      "MAIN/SecurityRemoveHint",
        "MAIN/SecurityScripting",     "MAIN/SecurityActiveX",     "MAIN/SecurityCookies",
        "MAIN/SecuritySessionCookies"};
    const QRegularExpression placeholder("%[sd]");
    for (const QString& section : doc.sectionNames()) {
        if (section == "CLEANUP") continue;  // progress texts with counts: see the clean-up tests
        for (const QString& key : doc.keys(section)) {
            const QString value = doc.value(section, key);
            const int count = int(value.count(placeholder));
            if (formatKeys.contains(section + '/' + key))
                EXPECT_TRUE(count == 1 && value.contains("%s")) << key.toStdString();
            else
                EXPECT_EQ(count, 0) << key.toStdString();
        }
    }
}

TEST(LanguageFile, MenuBarHintsAreShortAndLongTexts) {
    const TStringLoader loader;
    for (const char* key : {"MenuFileHint", "MenuEditHint", "MenuViewHint", "MenuFavoritesHint",
                            "MenuKeeperGroupsHint", "MenuToolsHint", "MenuTabsHint",
                            "MenuSecurityHint", "MenuHelpHint", "MenuFileNewHint", "MenuGoBackHint",
                            "SecurityHint", "MenuToolsBlockingHint"}) {
        const QStringList parts = loader.GetText("MAIN", key).split('|');
        ASSERT_EQ(parts.size(), 2) << key;
        EXPECT_FALSE(parts[0].isEmpty()) << key;
        EXPECT_FALSE(parts[1].isEmpty()) << key;
    }
}

TEST(LanguageFile, ProgramFolderCopyMatchesTheBuiltInFile) {
    const QString copy = testsupport::programDir() + "/Languages/cveng.ini";
    const TStringLoader loader;
    EXPECT_EQ(testsupport::ReadFile(copy), testsupport::ReadFile(":/lang/cveng.ini"));
    EXPECT_EQ(core::IniDocument::fromFile(copy).value("INFO", "Language"), "English");
}

}  // namespace
