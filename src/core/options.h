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

    // Writes the lines (one per line, LF) whole to a temporary file renamed over `path`, so a
    // failure leaves the old file as it was. False when the file could not be written.
    bool SaveListFile(const QString& path, const QStringList& lines) const;
    // `fileName` from the data folder, else from "DefData", else empty.
    QStringList LoadDataList(const QString& fileName) const;
    // Lines of a list file (LF or CR LF; not valid UTF-8 is read as Windows-1252); empty when
    // missing. `exists` tells whether the file was there.
    static QStringList ReadListFile(const QString& path, bool* exists = nullptr);
    // The older registry list "CurrentVersion\<section>" as name=value lines; for "PopupKeeper"
    // the sorted, duplicate-free address parts instead.
    QStringList ReadLegacyListSection(const QString& section) const;

    // Loaders with migration: data folder, else the older registry list, else "DefData"; the
    // result is saved to the data folder.
    QStringList LoadSearchList() const;      // search.dat   <- "Search Engines"
    QStringList LoadQuickSearchList() const; // qsearch.dat  <- "QuickSearch"
    QStringList LoadAliasList() const;       // aliases.dat  <- "Aliases"
    QStringList LoadTranslatorList() const;  // translate.dat <- "Translators"
    QStringList LoadPopupList() const;       // popup.dat    <- "PopupKeeper", then deletes it
    QStringList LoadSearchBarList() const;   // cbsearch.dat <- "Search Bar" (no DefData, no save)
    bool SaveSearchList(const QStringList& lines) const;
    bool SaveQuickSearchList(const QStringList& lines) const;
    bool SaveAliasList(const QStringList& lines) const;
    bool SaveTranslatorList(const QStringList& lines) const;
    bool SavePopupList(const QStringList& lines) const;
    bool SaveSearchBarList(const QStringList& lines) const;

    // Size of a full-screen window's client area, used for the Height and Width defaults.
    // Defaults to the primary screen's available area (1024x768 without a screen).
    static void SetScreenSizeProvider(std::function<QSize()> provider);

    platform::RegistryStore& store() const { return *store_; }

private:
    QString sectionKey() const;
    QStringList LoadWithMigration(const QString& fileName, const QString& legacySection,
                                  bool useDefData, bool save) const;
    void EnsureOpen() const;
    platform::RegistryStore* store_;
};

// The process-wide settings store, created first in the entry sequence (nullptr before).
TCVOptions* AppOptions();
void SetAppOptions(TCVOptions* options);
