#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {
class RegistryStore;
}

// Boolean settings, in table order.
enum class TCVBoolOption {
    AddCorvaneUA,
    AddressNewWin,
    AliasesNewWin,
    AllowMultiInstance,
    AskDefaultBrowser,
    AutoOpenKeeperBar,
    BlockPlaySound,
    BlockUnrequested,
    BoldActiveTab,
    BreakFavorites,
    CBAutoExpand,
    KGCloseFirst,
    CleanOnClose,
    CloseTabOnDoubleClick,
    CloseTabOnMiddleClick,
    CloseTabOnCtrlRightClick,
    ConfirmCloseAll,
    ConfirmShutdown,
    DataEntryMode,
    FavoritesNewWin,
    FullScreen,
    FullscreenMenuBar,
    FullscreenStatusBar,
    HistoryNewWin,
    LinksNewWin,
    LoadBHOs,
    LockToolbars,
    Maximized,
    MinToTray,
    MultipleLines,
    NextTabOnClose,
    OpenNewAtEnd,
    OpenNewInForeground,
    OpenNewTab,
    PopupKeeperNotify,
    QuickSearchNewWin,
    SearchNewWin,
    ShowActiveTitleInCaption,
    ShowFavIcons,
    ShowGo,
    ShowOpenAllFavorites,
    SkipOnExternal,
    SuppressScriptErrors,
    TabsDown,
    UseCustomIcons,
    UseFlatBrowserBorder,
    UseMouseGestures,
    UsePopupKeeper,
    UseUrlBlocking,
    ViewAddressBar,
    ViewLinksBar,
    ViewStatusBar,
    ViewToolbar,
};

// Integer settings, in table order.
enum class TCVIntOption {
    AutoRefresh,
    BlockCount,
    FavoritesHeight,
    FavoritesWidth,
    GesturePixels,
    Height,
    InactiveFontColor,
    InactiveTabColor,
    Left,
    LimitTitleLength,
    MonitorNum,
    NewAction,
    PopupBlockCount,
    Top,
    VersionCheck,
    Width,
};

// String settings, in table order.
enum class TCVStrOption {
    AppDataFolder,
    CtrlPost,
    CtrlPre,
    CtrlShiftPost,
    CtrlShiftPre,
    LanguageFile,
    PopupBlockSound,
    ShiftPost,
    ShiftPre,
    StartupKeeperGroup,
    StartupMode,
    TabColorScheme,
};

struct TCVBoolOpt {
    const char* name;
    bool defaultValue;
};
struct TCVIntOpt {
    const char* name;
    qint32 defaultValue;
};
struct TCVStrOpt {
    const char* name;
    const char* defaultValue;
};

const TCVBoolOpt& BoolOptionInfo(TCVBoolOption option);
const TCVIntOpt& IntOptionInfo(TCVIntOption option);
const TCVStrOpt& StrOptionInfo(TCVStrOption option);
int BoolOptionCount();
int IntOptionCount();
int StrOptionCount();

// The settings store: typed access to the values of
// HKEY_CURRENT_USER "Software\Marrowby\brisk\CurrentVersion". Every value is stored as a string
// ("0"/"1", decimal integers); a missing, mistyped or malformed value reads as the default.
// Nothing is cached: every read goes to the registry store.
class TCVOptions {
public:
    static constexpr const char* kRootKey = "Software\\Marrowby\\brisk";
    static constexpr const char* kSection = "CurrentVersion";

    // Uses the process-wide registry store unless another is given.
    explicit TCVOptions(platform::RegistryStore* store = nullptr);

    bool GetBool(TCVBoolOption option) const;
    qint32 GetInt(TCVIntOption option) const;
    QString GetStr(TCVStrOption option) const;
    void SetBool(TCVBoolOption option, bool value);
    void SetInt(TCVIntOption option, qint32 value);
    void SetStr(TCVStrOption option, const QString& value);

    bool ReadBoolValue(const QString& name, bool defaultValue) const;
    qint32 ReadIntValue(const QString& name, qint32 defaultValue) const;
    QString ReadStrValue(const QString& name, const QString& defaultValue) const;
    void WriteBoolValue(const QString& name, bool value);
    void WriteIntValue(const QString& name, qint32 value);
    void WriteStrValue(const QString& name, const QString& value);

    // 1 = "IE4", 2 = "IE5", 0 = anything else.
    int GetAutoCompleteStyle() const;
    void SetAutoCompleteStyle(int style);

    // Class ids of the older product's browser helper objects (subkey names); empty when absent.
    QStringList GetHelperObjectIds() const;

    // Writes the lines (each followed by CR LF) whole to a temporary file renamed over `path`, so a
    // failure leaves the old file as it was. False when the file could not be written.
    bool SaveListFile(const QString& path, const QStringList& lines) const;
    // `fileName` from the data folder, else from "DefData", else empty.
    QStringList LoadDataList(const QString& fileName) const;
    // Lines of a list file: a line ends at CR, LF or CR LF; a NUL ends the text; text that is
    // not valid UTF-8 is read as Windows-1252. Empty when missing; `exists` tells which.
    static QStringList ReadListFile(const QString& path, bool* exists = nullptr);
    // The older registry list "CurrentVersion\<section>" as name=value lines; for "PopupKeeper"
    // the sorted, duplicate-free address parts instead.
    QStringList ReadLegacyListSection(const QString& section) const;

    // Loaders with migration: the data folder's file, else the older registry list (values with
    // data), else the "DefData" file; the result is saved to the data folder.
    QStringList LoadMigratedList(const QString& fileName, const QString& legacySection) const;
    QStringList LoadSearchEngines() const;  // search.dat    <- "Search Engines"
    QStringList LoadQuickSearches() const;  // qsearch.dat   <- "QuickSearch"
    QStringList LoadAliases() const;        // aliases.dat   <- "Aliases"
    QStringList LoadTranslators() const;    // translate.dat <- "Translators"
    QStringList LoadAddressTools() const;   // addrtool.dat
    QStringList LoadBadTerms() const;       // badtrms.dat
    QStringList LoadGoodTerms() const;      // goodtrms.dat
    // popup.dat <- "PopupKeeper" (address parts); the older key is deleted afterwards.
    QStringList LoadPopupList() const;
    // cbsearch.dat <- "Search Bar"; no "DefData" copy and nothing saved.
    QStringList LoadSearchBar() const;
    bool SaveSearchEngines(const QStringList& lines) const;
    bool SaveQuickSearches(const QStringList& lines) const;
    bool SaveAliases(const QStringList& lines) const;
    bool SaveTranslators(const QStringList& lines) const;
    bool SaveAddressTools(const QStringList& lines) const;
    bool SaveBadTerms(const QStringList& lines) const;
    bool SaveGoodTerms(const QStringList& lines) const;
    bool SavePopupList(const QStringList& lines) const;
    bool SaveSearchBar(const QStringList& lines) const;

    // Size of a full-screen window's client area, used for the Height and Width defaults.
    // Defaults to the primary screen's available area (1024x768 without a screen).
    static void SetScreenSizeProvider(std::function<QSize()> provider);

    platform::RegistryStore& store() const { return *store_; }

private:
    QString sectionKey() const;
    bool SaveDataFile(const QString& fileName, const QStringList& lines) const;
    void EnsureOpen() const;
    platform::RegistryStore* store_;
};

// The process-wide settings store, created first in the entry sequence (nullptr before).
TCVOptions* AppOptions();
void SetAppOptions(TCVOptions* options);
