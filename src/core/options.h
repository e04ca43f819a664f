#pragma once

#include <QSize>

#include <QString>
#include <QStringList>
#include <optional>

#include <QHash>
#include <QMutex>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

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
    ~TCVOptions();
    TCVOptions(const TCVOptions&) = delete;
    TCVOptions& operator=(const TCVOptions&) = delete;

    // Collects the writes made through its settings store while it lives and stores them as
    // one change when it ends (one locked rewrite of the settings file, however many values).
    // Only what this instance changed is written: a value that still holds what this instance
    // first read of it (or last wrote) is left as the file has it, so settings changed
    // meanwhile by another running instance, or by an administrator, are kept. Reads during
    // the batch see its values. A failure is reported like any failed write.
    class TChangeBatch {
    public:
        explicit TChangeBatch(TCVOptions& options);
        ~TChangeBatch();
        TChangeBatch(const TChangeBatch&) = delete;
        TChangeBatch& operator=(const TChangeBatch&) = delete;
        // Stores what was collected now; false when it could not be written.
        bool Commit();

    private:
        TCVOptions& options_;
        bool committed_ = false;
    };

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
    // Writing a value the administrator has locked changes nothing and answers false; the
    // user is not told (the options dialog shows such a setting disabled).
    bool WriteBoolValue(const QString& name, bool value);
    bool WriteIntValue(const QString& name, qint32 value);
    bool WriteStrValue(const QString& name, const QString& value);

    // Whether the administrator has locked the setting (see RegistryStore): it reads as the
    // administrator's value and the user cannot change it.
    bool IsLocked(const QString& name) const;
    bool IsLocked(TCVBoolOption option) const {
        return IsLocked(QLatin1String(BoolOptionInfo(option).name));
    }
    bool IsLocked(TCVIntOption option) const {
        return IsLocked(QLatin1String(IntOptionInfo(option).name));
    }
    bool IsLocked(TCVStrOption option) const {
        return IsLocked(QLatin1String(StrOptionInfo(option).name));
    }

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

    // Tells the user, through the failure reporter, what the settings store met with its files
    // (a file set aside, one that cannot be read or saved, and where), now for what it has met
    // so far and later as it happens; and checks once that the settings can be saved at all.
    // Later save failures of a store already told to be unable to save are not told again.
    void ReportStoreProblems();
    // "The file <path> was not used (<why>)." told through the failure reporter.
    static void ReportRefusedFile(const QString& path, const QString& why);

private:
    QString sectionKey() const;
    bool SaveDataFile(const QString& fileName, const QStringList& lines) const;
    // The copy a migrating loader leaves in the data folder; a failure is reported.
    void SaveMigratedCopy(const QString& fileName, const QStringList& lines) const;
    void EnsureOpen() const;
    // The value's text unless a batch holds it.
    std::optional<QString> ReadRaw(const QString& name) const;
    // Remembers what this instance saw first of a value, as the text it would write.
    void NoteSeen(const QString& name, const QString& text) const;
    bool StoreValue(const QString& name, const QString& value);
    void ReportSaveFailure();
    platform::RegistryStore* store_;

    mutable QMutex mutex_;
    // Lower-cased value name -> the text this instance first read (or last wrote).
    mutable QHash<QString, QString> seen_;
    int batchDepth_ = 0;
    std::vector<std::pair<QString, QString>> pending_;  // a batch's values, in write order
    bool saveProblemTold_ = false;
    struct ProblemRelay;
    std::shared_ptr<ProblemRelay> relay_;
};

// The process-wide settings store, created first in the entry sequence (nullptr before).
TCVOptions* AppOptions();
void SetAppOptions(TCVOptions* options);
