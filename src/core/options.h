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

// What reading a list file found.
enum class TListFileState {
    Missing,     // no such file
    Read,        // read whole
    Unreadable,  // there, but it could not be read (no permission, a folder, an I/O error)
};

// The settings store: typed access to the values of
// HKEY_CURRENT_USER "Software\Marrowby\brisk\CurrentVersion". Every value is stored as a string
// ("0"/"1", decimal integers); a missing, mistyped or malformed value reads as the default.
// Nothing is cached: every read goes to the registry store.
//
// Failures that lose the user's work are never dropped: a setting that could not be written and a
// list file that is there but cannot be read are told to the failure reporter (the program shows
// them to the user) as well as to the caller.
class TCVOptions {
public:
    static constexpr const char* kRootKey = "Software\\Marrowby\\brisk";
    static constexpr const char* kSection = "CurrentVersion";

    // Uses the process-wide registry store unless another is given.
    explicit TCVOptions(platform::RegistryStore* store = nullptr);

    bool GetBool(TCVBoolOption option) const;
    qint32 GetInt(TCVIntOption option) const;
    QString GetStr(TCVStrOption option) const;
    // False (and reported) when the setting could not be written.
    bool SetBool(TCVBoolOption option, bool value);
    bool SetInt(TCVIntOption option, qint32 value);
    bool SetStr(TCVStrOption option, const QString& value);

    bool ReadBoolValue(const QString& name, bool defaultValue) const;
    qint32 ReadIntValue(const QString& name, qint32 defaultValue) const;
    QString ReadStrValue(const QString& name, const QString& defaultValue) const;
    bool WriteBoolValue(const QString& name, bool value);
    bool WriteIntValue(const QString& name, qint32 value);
    bool WriteStrValue(const QString& name, const QString& value);

    // 1 = "IE4", 2 = "IE5", 0 = anything else.
    int GetAutoCompleteStyle() const;
    bool SetAutoCompleteStyle(int style);

    // Class ids of the older product's browser helper objects (subkey names); empty when absent.
    QStringList GetHelperObjectIds() const;

    // Writes the lines (each followed by CR LF) whole to a temporary file renamed over `path`, so a
    // failure leaves the old file as it was. False when the file could not be written.
    bool SaveListFile(const QString& path, const QStringList& lines) const;
    // `fileName` from the data folder, else from "DefData", else empty. A file that is there but
    // cannot be read gives an empty list, is reported and sets `ok` to false; nothing else is
    // tried in its place.
    QStringList LoadDataList(const QString& fileName, bool* ok = nullptr) const;
    // Lines of a list file: a line ends at CR, LF or CR LF; a NUL ends the text; text that is
    // not valid UTF-8 is read as Windows-1252. Empty when missing or unreadable; `state` tells
    // which, and `error` why it could not be read. Nothing is reported.
    static QStringList ReadListFile(const QString& path, TListFileState* state,
                                    QString* error = nullptr);
    // The same; `exists` is true when the file was read.
    static QStringList ReadListFile(const QString& path, bool* exists = nullptr);
    // The older registry list "CurrentVersion\<section>" as name=value lines; for "PopupKeeper"
    // the sorted, duplicate-free address parts instead.
    QStringList ReadLegacyListSection(const QString& section) const;

    // Loaders with migration: the data folder's file, else the older registry list (values with
    // data), else the "DefData" file; the result is saved to the data folder. A file that is
    // there but cannot be read gives an empty list, is reported, sets `ok` to false and is left
    // as it is: nothing is saved over it.
    QStringList LoadMigratedList(const QString& fileName, const QString& legacySection,
                                 bool* ok = nullptr) const;
    QStringList LoadSearchEngines() const;  // search.dat    <- "Search Engines"
    QStringList LoadQuickSearches() const;  // qsearch.dat   <- "QuickSearch"
    QStringList LoadAliases() const;        // aliases.dat   <- "Aliases"
    QStringList LoadTranslators() const;    // translate.dat <- "Translators"
    QStringList LoadAddressTools() const;   // addrtool.dat
    QStringList LoadBadTerms() const;       // badtrms.dat
    QStringList LoadGoodTerms() const;      // goodtrms.dat
    // popup.dat <- "PopupKeeper" (address parts); the older key is deleted afterwards (kept
    // while the file cannot be read).
    QStringList LoadPopupList(bool* ok = nullptr) const;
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

    // Where failures that the user must hear of go (the program shows them in a box). Without
    // a reporter they go to standard error.
    using FailureReporter = std::function<void(const QString& message)>;
    static void SetFailureReporter(FailureReporter reporter);
    static void ReportFailure(const QString& message);
    // "The list could not be saved to <path>." in the user's language.
    static QString ListSaveFailedText(const QString& path);

    // A list file of the user's, as ReadListFile; one that is there but cannot be read is
    // reported as well.
    static QStringList ReadUserListFile(const QString& path, TListFileState& state);

private:
    QString sectionKey() const;
    bool SaveDataFile(const QString& fileName, const QStringList& lines) const;
    // The copy a migrating loader leaves in the data folder; a failure is reported.
    void SaveMigratedCopy(const QString& fileName, const QStringList& lines) const;
    void EnsureOpen() const;
    platform::RegistryStore* store_;
};

// The process-wide settings store, created first in the entry sequence (nullptr before).
TCVOptions* AppOptions();
void SetAppOptions(TCVOptions* options);
