/*
 * Reads and writes the program's settings in a registry-like store, and its line lists in data
 * files. Typed getters and setters take an option's name from a table indexed by its enum value,
 * then pass through ReadRaw and WriteStrValue. While a batch is open, writes wait in `pending_`,
 * which reads consult first, and the outermost Commit stores them together. `seen_` remembers the
 * text known for a name, so a batch skips what this instance has not changed. `mutex_` guards this
 * shared state and is released before the store is called or a failure is reported.
 */
#include "core/options.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "core/folders.h"
#include "core/string_loader.h"
#include "core/text_codec.h"
#include "platform/registry/registry_store.h"
#include "platform/system/atomic_file.h"
#include "platform/system/bounded_file.h"

using platform::Hive;

namespace {

// Indexed directly by TCVBoolOption, so the rows must stand in the enum's order, which is not
// strictly alphabetical: "KGCloseFirst" sits between "CBAutoExpand" and "CleanOnClose". A new
// option needs its row and its enumerator at the same position.
constexpr std::array kBoolOptions = {
    TCVBoolOpt{"AddCorvaneUA", true},
    TCVBoolOpt{"AddressNewWin", false},
    TCVBoolOpt{"AliasesNewWin", true},
    TCVBoolOpt{"AllowMultiInstance", false},
    TCVBoolOpt{"AskDefaultBrowser", true},
    TCVBoolOpt{"AutoOpenKeeperBar", false},
    TCVBoolOpt{"BlockPlaySound", true},
    TCVBoolOpt{"BlockUnrequested", true},
    TCVBoolOpt{"BoldActiveTab", true},
    TCVBoolOpt{"BreakFavorites", false},
    TCVBoolOpt{"CBAutoExpand", true},
    TCVBoolOpt{"KGCloseFirst", false},
    TCVBoolOpt{"CleanOnClose", false},
    TCVBoolOpt{"CloseTabOnDoubleClick", false},
    TCVBoolOpt{"CloseTabOnMiddleClick", true},
    TCVBoolOpt{"CloseTabOnCtrlRightClick", true},
    TCVBoolOpt{"ConfirmCloseAll", true},
    TCVBoolOpt{"ConfirmShutdown", true},
    TCVBoolOpt{"DataEntryMode", false},
    TCVBoolOpt{"FavoritesNewWin", true},
    TCVBoolOpt{"FullScreen", false},
    TCVBoolOpt{"FullscreenMenuBar", false},
    TCVBoolOpt{"FullscreenStatusBar", false},
    TCVBoolOpt{"HistoryNewWin", true},
    TCVBoolOpt{"LinksNewWin", true},
    TCVBoolOpt{"LoadBHOs", false},
    TCVBoolOpt{"LockToolbars", false},
    TCVBoolOpt{"Maximized", false},
    TCVBoolOpt{"MinToTray", false},
    TCVBoolOpt{"MultipleLines", false},
    TCVBoolOpt{"NextTabOnClose", false},
    TCVBoolOpt{"OpenNewAtEnd", false},
    TCVBoolOpt{"OpenNewInForeground", false},
    TCVBoolOpt{"OpenNewTab", true},
    TCVBoolOpt{"PopupKeeperNotify", true},
    TCVBoolOpt{"QuickSearchNewWin", true},
    TCVBoolOpt{"SearchNewWin", true},
    TCVBoolOpt{"ShowActiveTitleInCaption", false},
    TCVBoolOpt{"ShowFavIcons", true},
    TCVBoolOpt{"ShowGo", true},
    TCVBoolOpt{"ShowOpenAllFavorites", true},
    TCVBoolOpt{"SkipOnExternal", false},
    TCVBoolOpt{"SuppressScriptErrors", true},
    TCVBoolOpt{"TabsDown", true},
    TCVBoolOpt{"UseCustomIcons", true},
    TCVBoolOpt{"UseFlatBrowserBorder", true},
    TCVBoolOpt{"UseMouseGestures", true},
    TCVBoolOpt{"UsePopupKeeper", true},
    TCVBoolOpt{"UseUrlBlocking", true},
    TCVBoolOpt{"ViewAddressBar", true},
    TCVBoolOpt{"ViewLinksBar", true},
    TCVBoolOpt{"ViewStatusBar", true},
    TCVBoolOpt{"ViewToolbar", true},
};
// Compares the row count with the last enumerator, so a row added without its enumerator stops the
// build. Two rows in swapped order still pass; the order has to be kept by hand.
static_assert(kBoolOptions.size() == static_cast<size_t>(TCVBoolOption::ViewToolbar) + 1);

// Height, Width and InactiveTabColor have computed defaults (see GetInt).
constexpr std::array kIntOptions = {
    TCVIntOpt{"AutoRefresh", 0},
    TCVIntOpt{"BlockCount", 0},
    TCVIntOpt{"FavoritesHeight", 400},
    TCVIntOpt{"FavoritesWidth", 250},
    TCVIntOpt{"GesturePixels", 20},
    TCVIntOpt{"Height", 0},
    TCVIntOpt{"InactiveFontColor", 0},
    TCVIntOpt{"InactiveTabColor", 0},
    TCVIntOpt{"Left", 10},
    TCVIntOpt{"LimitTitleLength", 35},
    TCVIntOpt{"MonitorNum", 0},
    TCVIntOpt{"NewAction", 0},
    TCVIntOpt{"PopupBlockCount", 0},
    TCVIntOpt{"Top", 10},
    TCVIntOpt{"VersionCheck", 1},
    TCVIntOpt{"Width", 0},
};
// Width must stay the last enumerator for this check to hold; an option added after it has to be
// named here instead.
static_assert(kIntOptions.size() == static_cast<size_t>(TCVIntOption::Width) + 1);

// Two entries stand on each row and are read left to right, in the order of TCVStrOption. The
// defaults are UTF-8 text, converted in GetStr.
constexpr std::array kStrOptions = {
    TCVStrOpt{"AppDataFolder", ""},           TCVStrOpt{"CtrlPost", ".com"},
    TCVStrOpt{"CtrlPre", "http://www."},      TCVStrOpt{"CtrlShiftPost", ".org"},
    TCVStrOpt{"CtrlShiftPre", "http://www."}, TCVStrOpt{"LanguageFile", "cveng.ini"},
    TCVStrOpt{"PopupBlockSound", "buzz.wav"}, TCVStrOpt{"ShiftPost", ".net"},
    TCVStrOpt{"ShiftPre", "http://www."},     TCVStrOpt{"StartupKeeperGroup", ""},
    TCVStrOpt{"StartupMode", "Last"},         TCVStrOpt{"TabColorScheme", "custom"},
};
static_assert(kStrOptions.size() == static_cast<size_t>(TCVStrOption::TabColorScheme) + 1);

// Used by GetInt in place of the 0 in the table. The three channels are equal, so the value gives
// the same colour whether it is read as RGB or BGR.
constexpr qint32 kInactiveTabColorDefault = 11184810;  // 0xAAAAAA, a mid grey
constexpr const char* kHelperObjectsKey =
    "Software\\Penhallow\\Corvane\\CurrentVersion\\Browser Helper Objects";

// Returns a reference, so the same function serves for setting and for reading the provider. The
// static is built on the first call and does not depend on the initialisation order of other
// files; an empty function means that no provider is set.
std::function<QSize()>& ScreenSizeProvider() {
    static std::function<QSize()> provider;
    return provider;
}

// Tries the provider, then the primary screen's area without panels and docks, then a fixed size.
// The result feeds the default window size in GetInt.
QSize FullScreenClientSize() {
    if (ScreenSizeProvider()) return ScreenSizeProvider()();
    // The cast gives null both without an application object and with a plain QCoreApplication, as
    // in a command-line run; the screen is asked for only when a GUI application exists.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            return screen->availableGeometry().size();
    }
    return {1024, 768};
}

// A decimal integer: optional sign and digits only, within 32 bits.
std::optional<qint32> ParseDecimal(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        i = 1;
    }
    // A lone "+" or "-" is no number.
    if (i == text.size()) return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
        // The limit is one above the largest qint32, because the sign is applied later:
        // "-2147483648" must get through the loop, while "2147483648" is turned down after it.
        // Stopping here also keeps the 64-bit value from overflowing on a long run of digits.
        if (value > qint64(std::numeric_limits<qint32>::max()) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<qint32>::max()) return std::nullopt;
    return static_cast<qint32>(value);
}

// The address part of an older popup-list value: what follows "=http://" or "=https://".
QString PopupAddressPart(const QString& data) {
    qsizetype at = data.indexOf(QLatin1String("=http://"));
    if (at < 0) at = data.indexOf(QLatin1String("=https://"));
    // The "=" itself is dropped and the scheme kept. Text with neither marker is returned whole,
    // so a value that is already a bare address passes through.
    return at >= 0 ? data.mid(at + 1) : data;
}

// One reporter shared by all TCVOptions objects; while it is empty, ReportFailure writes to the
// log.
TCVOptions::FailureReporter& Reporter() {
    static TCVOptions::FailureReporter reporter;
    return reporter;
}

// Looks up a message of the "MAIN" section, handing the English text over as the default and using
// it directly when no loader exists. That lets failures be reported before the language file is
// loaded. Callers fill in %1, %2 and so on afterwards, so a translation has to keep these markers.
QString MainText(const char* key, const char* fallback) {
    const QString text = QString::fromUtf8(fallback);
    TStringLoader* loader = StringLoader();
    return loader ? loader->ReadText(QStringLiteral("MAIN"), QLatin1String(key), text) : text;
}

// A plain pointer without ownership: null until SetAppOptions is called, and the object it points
// to is not deleted here.
TCVOptions*& GlobalOptions() {
    static TCVOptions* options = nullptr;
    return options;
}

}  // namespace

// The index is not checked, here or in the two lookups below, so the argument must be a real
// enumerator and not an arbitrary number cast to the type.
const TCVBoolOpt& BoolOptionInfo(TCVBoolOption option) {
    return kBoolOptions[static_cast<size_t>(option)];
}
const TCVIntOpt& IntOptionInfo(TCVIntOption option) {
    return kIntOptions[static_cast<size_t>(option)];
}
const TCVStrOpt& StrOptionInfo(TCVStrOption option) {
    return kStrOptions[static_cast<size_t>(option)];
}
// The counts let a caller go through all the options by casting 0 to count - 1 to the enum.
int BoolOptionCount() {
    return static_cast<int>(kBoolOptions.size());
}
int IntOptionCount() {
    return static_cast<int>(kIntOptions.size());
}
int StrOptionCount() {
    return static_cast<int>(kStrOptions.size());
}

TCVOptions* AppOptions() {
    return GlobalOptions();
}
// Whoever sets the pointer keeps the object alive while it is in use, and sets null before
// deleting it.
void SetAppOptions(TCVOptions* options) {
    GlobalOptions() = options;
}

// Affects the default Height and Width only; sizes already stored are returned as they are. An
// empty function brings back the screen lookup.
void TCVOptions::SetScreenSizeProvider(std::function<QSize()> provider) {
    ScreenSizeProvider() = std::move(provider);
}

// Stands between the store's receiver and the options object. The options hold the one lasting
// reference and the receiver a weak one, so the receiver does not prolong the relay's life.
struct TCVOptions::ProblemRelay {
    TCVOptions* options = nullptr;

    // Turns a store problem into a message for the user, and notes whether that message already
    // says that saving is impossible.
    void Tell(const platform::RegistryProblem& problem) const {
        using Kind = platform::RegistryProblem::Kind;
        const QString path = QDir::toNativeSeparators(problem.path);
        QString text;
        switch (problem.kind) {
            case Kind::SetAside:
                // The markers are filled by one arg() call with several arguments, which replaces
                // them in a single pass. With chained calls, a path containing "%2" would itself
                // be taken for a marker.
                text = MainText("SettingsSetAside",
                                "The settings file %1 could not be used (%2). It was kept as %3, "
                                "and these settings start from their defaults.")
                           .arg(path, problem.reason, QDir::toNativeSeparators(problem.keptAs));
                break;
            case Kind::KeptInPlace:
                text = MainText("SettingsKeptInPlace",
                                "The settings file %1 could not be used (%2) and could not be "
                                "moved aside. These settings start from their defaults and could "
                                "not be saved until it is removed.")
                           .arg(path, problem.reason);
                break;
            case Kind::Unreadable:
                text = MainText("SettingsUnreadable",
                                "The settings file %1 could not be read (%2). The settings could "
                                "not be saved until it can be read.")
                           .arg(path, problem.reason);
                break;
            case Kind::NotWritable:
                text = MainText("SettingsNotWritable",
                                "The settings could not be saved to %1 (%2). Changes made now are "
                                "lost when the program ends.")
                           .arg(path, problem.reason);
                break;
            case Kind::SystemIgnored:
                text = MainText("SystemSettingsIgnored",
                                "The administrator's settings file %1 could not be used (%2). It "
                                "was left out; your own settings are as they were.")
                           .arg(path, problem.reason);
                // Returns before the flag below is touched: the user's own settings can still be
                // saved, and a later failure to save them must be told.
                TCVOptions::ReportFailure(text);
                return;
        }
        // After SetAside the settings start afresh and saving can go on, so that kind leaves the
        // flag alone. Other hives are left out because the flag speaks for writes to the user's
        // hive.
        if (problem.kind != Kind::SetAside && problem.hive == Hive::CurrentUser) {
            // The user now knows the settings cannot be saved: each failed write need not
            // say it again.
            QMutexLocker locker(&options->mutex_);
            options->saveProblemTold_ = true;
        }
        // The lock has ended with the block above, so a reporter that reads an option does not
        // meet a mutex held by its own caller.
        TCVOptions::ReportFailure(text);
    }
};

// A null store selects the shared instance. The store is not owned and has to outlive this object,
// whose destructor may still call it.
TCVOptions::TCVOptions(platform::RegistryStore* store)
    : store_(store ? store : &platform::RegistryStore::instance()) {
    EnsureOpen();
}

TCVOptions::~TCVOptions() {
    // Only an object that installed a receiver removes it; otherwise a short-lived second
    // TCVOptions on the same store would silence the first.
    if (relay_) store_->setProblemReceiver({});
}

// Kept apart from the constructor, so that an object can be made without taking over the store's
// single receiver.
void TCVOptions::ReportStoreProblems() {
    relay_ = std::make_shared<ProblemRelay>();
    relay_->options = this;
    std::weak_ptr<ProblemRelay> relay = relay_;
    store_->setProblemReceiver([relay](const platform::RegistryProblem& problem) {
        // Once the options are gone and the relay with them, lock() gives null and the problem is
        // dropped.
        if (const auto alive = relay.lock()) alive->Tell(problem);
    });
    // Comes after the receiver is installed, so that whatever the store reports during this call
    // reaches Tell.
    store_->checkCanSave(Hive::CurrentUser);
}

void TCVOptions::ReportRefusedFile(const QString& path, const QString& why) {
    ReportFailure(MainText("FileRefused", "The file %1 was not used (%2).")
                      .arg(QDir::toNativeSeparators(path), why));
}

// Opens a batch: until the outermost one commits, WriteStrValue queues instead of storing. Batches
// may be nested; the depth counts them.
TCVOptions::TChangeBatch::TChangeBatch(TCVOptions& options) : options_(options) {
    QMutexLocker locker(&options_.mutex_);
    ++options_.batchDepth_;
}

// Leaving the scope commits, also on an early return, so a batch cannot be abandoned. Code that
// needs the result calls Commit itself.
TCVOptions::TChangeBatch::~TChangeBatch() {
    Commit();
}

// Works once for each batch. Further calls return true whatever the first one gave, so the outcome
// has to be taken from the first call.
bool TCVOptions::TChangeBatch::Commit() {
    if (committed_) return true;
    committed_ = true;
    std::vector<std::pair<QString, QString>> values;
    {
        QMutexLocker locker(&options_.mutex_);
        // An enclosing batch writes them all.
        if (--options_.batchDepth_ > 0) return true;
        // Takes the queue out under the lock and leaves it empty for the next batch. The store is
        // then written without the lock, in one call for all values.
        values.swap(options_.pending_);
    }
    if (values.empty()) return true;
    std::vector<std::pair<QString, platform::RegValue>> stored;
    stored.reserve(values.size());
    for (const auto& [name, text] : values)
        stored.emplace_back(name, platform::RegValue::fromString(text));
    if (options_.store_->setValues(Hive::CurrentUser, options_.sectionKey(), stored)) {
        QMutexLocker locker(&options_.mutex_);
        // Updated only after the store has accepted the values. After a failure `seen_` still
        // holds the earlier text, so setting the same value again in a new batch counts as a
        // change and is tried again.
        for (const auto& [name, text] : values) options_.seen_.insert(name.toLower(), text);
        options_.saveProblemTold_ = false;
        return true;
    }
    options_.ReportSaveFailure();
    return false;
}

// Called by the constructor. The check first keeps an existing key from being created again at
// each start.
void TCVOptions::EnsureOpen() const {
    // The root key exists from the first use on; "CurrentVersion" appears with the first write.
    if (!store_->keyExists(Hive::CurrentUser, kRootKey))
        store_->createKey(Hive::CurrentUser, kRootKey);
}

QString TCVOptions::sectionKey() const {
    return QStringLiteral("%1\\%2").arg(QLatin1String(kRootKey), QLatin1String(kSection));
}

// Gives the text as stored, or nothing when the caller's default applies. A queued value comes
// before the store, so code inside a batch reads back what it has just set.
std::optional<QString> TCVOptions::ReadRaw(const QString& name) const {
    {
        QMutexLocker locker(&mutex_);
        for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) {
            if (it->first.compare(name, Qt::CaseInsensitive) == 0) return it->second;
        }
    }
    // A value of another type reads as the default, like a missing one.
    return store_->stringValue(Hive::CurrentUser, sectionKey(), name);
}

// Keeps the first text seen and ignores later reads. If this instance read "1" and another one has
// since stored "0", writing back an untouched "1" in a batch is recognised as no change, and the
// other's "0" stays.
void TCVOptions::NoteSeen(const QString& name, const QString& text) const {
    QMutexLocker locker(&mutex_);
    const QString key = name.toLower();
    if (!seen_.contains(key)) seen_.insert(key, text);
}

// The default is noted as seen too, so a batch that writes an untouched default back does not
// store it.
QString TCVOptions::ReadStrValue(const QString& name, const QString& defaultValue) const {
    const QString value = ReadRaw(name).value_or(defaultValue);
    NoteSeen(name, value);
    return value;
}

qint32 TCVOptions::ReadIntValue(const QString& name, qint32 defaultValue) const {
    const auto text = ReadRaw(name);
    // Text that is no 32-bit decimal number gives the default, as a missing value does. The number
    // is noted in its written form: "+5" is remembered as "5", which is what WriteIntValue would
    // produce.
    const qint32 value = text ? ParseDecimal(*text).value_or(defaultValue) : defaultValue;
    NoteSeen(name, QString::number(value));
    return value;
}

bool TCVOptions::ReadBoolValue(const QString& name, bool defaultValue) const {
    const auto text = ReadRaw(name);
    // Any number but 0 is true, so "2" reads as true; text that is no number, such as "yes", gives
    // the default.
    const bool value = (text           ? ParseDecimal(*text).value_or(defaultValue ? 1 : 0)
                        : defaultValue ? 1
                                       : 0) != 0;
    // As it would be written back.
    NoteSeen(name, value ? QStringLiteral("1") : QStringLiteral("0"));
    return value;
}

bool TCVOptions::IsLocked(const QString& name) const {
    return store_->isLocked(Hive::CurrentUser, sectionKey(), name);
}

// All setters end here. True means stored or, inside a batch, accepted for the later Commit, which
// can still fail. False outside a batch means locked or failed, and only the failure is reported.
bool TCVOptions::WriteStrValue(const QString& name, const QString& value) {
    // The administrator's value stays; that is no failure to tell the user of.
    if (IsLocked(name)) return false;
    {
        QMutexLocker locker(&mutex_);
        if (batchDepth_ > 0) {
            // An earlier queued value for the name goes first, whatever its case, so the last
            // write counts. If "1" was seen and a batch sets "0" and then "1", the "0" is removed
            // here, the "1" equals the seen text, and nothing is stored.
            std::erase_if(pending_, [&name](const auto& entry) {
                return entry.first.compare(name, Qt::CaseInsensitive) == 0;
            });
            // What this instance has not changed is left as the store has it now.
            const auto seen = seen_.constFind(name.toLower());
            if (seen == seen_.cend() || *seen != value) pending_.emplace_back(name, value);
            return true;
        }
    }
    return StoreValue(name, value);
}

// Writes at once, outside any batch, and does not compare with `seen_`: the value is stored even
// if it is unchanged. A success clears the flag, so a problem that comes up later is shown to the
// user again.
bool TCVOptions::StoreValue(const QString& name, const QString& value) {
    if (store_->setString(Hive::CurrentUser, sectionKey(), name, value)) {
        QMutexLocker locker(&mutex_);
        seen_.insert(name.toLower(), value);
        saveProblemTold_ = false;
        return true;
    }
    ReportSaveFailure();
    return false;
}

// Takes the lock itself, so callers must have released it. When the store has already described
// the problem through Tell, the flag is set and this message goes to the log, sparing the user a
// second one.
void TCVOptions::ReportSaveFailure() {
    const QString text =
        MainText("SettingsSaveFailed", "The settings could not be saved to %1.")
            .arg(QDir::toNativeSeparators(store_->hiveFilePath(Hive::CurrentUser)));
    bool told = false;
    {
        QMutexLocker locker(&mutex_);
        told = saveProblemTold_;
    }
    if (told)
        qWarning("Brisklet: %s", qUtf8Printable(text));
    else
        ReportFailure(text);
}

bool TCVOptions::WriteIntValue(const QString& name, qint32 value) {
    return WriteStrValue(name, QString::number(value));
}

bool TCVOptions::WriteBoolValue(const QString& name, bool value) {
    return WriteStrValue(name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TCVOptions::GetBool(TCVBoolOption option) const {
    const TCVBoolOpt& info = BoolOptionInfo(option);
    return ReadBoolValue(QLatin1String(info.name), info.defaultValue);
}

// Options with computed or limited values are handled one by one; the rest take their default from
// the table.
qint32 TCVOptions::GetInt(TCVIntOption option) const {
    const TCVIntOpt& info = IntOptionInfo(option);
    const QString name = QLatin1String(info.name);
    switch (option) {
        case TCVIntOption::Height:
            // Leaves 40 pixels free: with the fixed 1024 x 768 fallback the defaults are 728 high
            // and 984 wide.
            return ReadIntValue(name, FullScreenClientSize().height() - 40);
        case TCVIntOption::Width:
            return ReadIntValue(name, FullScreenClientSize().width() - 40);
        case TCVIntOption::InactiveTabColor:
            return ReadIntValue(name, kInactiveTabColorDefault);
        case TCVIntOption::GesturePixels: {
            const qint32 value = ReadIntValue(name, info.defaultValue);
            // Accepts 20 to 100; anything else gives the default, 20. The correction is not
            // stored, and `seen_` keeps the number as read: with "150" stored, the getter returns
            // 20, and writing that 20 in a batch counts as a change.
            return value < 20 || value > 100 ? info.defaultValue : value;
        }
        default:
            return ReadIntValue(name, info.defaultValue);
    }
}

QString TCVOptions::GetStr(TCVStrOption option) const {
    const TCVStrOpt& info = StrOptionInfo(option);
    return ReadStrValue(QLatin1String(info.name), QString::fromUtf8(info.defaultValue));
}

bool TCVOptions::SetBool(TCVBoolOption option, bool value) {
    return WriteBoolValue(QLatin1String(BoolOptionInfo(option).name), value);
}

bool TCVOptions::SetInt(TCVIntOption option, qint32 value) {
    // Limited on writing only: 5 is stored as 2 and -1 as 0, while GetInt returns whatever number
    // the store holds.
    if (option == TCVIntOption::NewAction) value = std::clamp(value, 0, 2);
    return WriteIntValue(QLatin1String(IntOptionInfo(option).name), value);
}

bool TCVOptions::SetStr(TCVStrOption option, const QString& value) {
    return WriteStrValue(QLatin1String(StrOptionInfo(option).name), value);
}

// Stored as a word and handed out as a number. A missing value counts as "IE5" and gives 2; the
// comparison minds case, and any other word gives 0.
int TCVOptions::GetAutoCompleteStyle() const {
    const QString style = ReadStrValue(QStringLiteral("AutoCompleteStyle"), QStringLiteral("IE5"));
    if (style == QLatin1String("IE4")) return 1;
    if (style == QLatin1String("IE5")) return 2;
    return 0;
}

bool TCVOptions::SetAutoCompleteStyle(int style) {
    // Numbers other than 1 and 2 are written as "none", which the getter reads back as 0.
    const char* text = style == 1 ? "IE4" : style == 2 ? "IE5" : "none";
    return WriteStrValue(QStringLiteral("AutoCompleteStyle"), QLatin1String(text));
}

void TCVOptions::SetFailureReporter(FailureReporter reporter) {
    Reporter() = std::move(reporter);
}

QString TCVOptions::ListSaveFailedText(const QString& path) {
    return MainText("ListSaveFailed", "The list could not be saved to %1.")
        .arg(QDir::toNativeSeparators(path));
}

// Static, so it also serves code without an options object. The reporter is called directly, on
// the thread that met the failure.
void TCVOptions::ReportFailure(const QString& message) {
    if (Reporter())
        Reporter()(message);
    else
        qWarning("Brisklet: %s", qUtf8Printable(message));
}

QStringList TCVOptions::GetHelperObjectIds() const {
    return store_->subKeyNames(Hive::CurrentUser, QLatin1String(kHelperObjectsKey));
}

namespace {

// Ends every line with CR LF, the last one too, so ReadListFile returns the same lines, with blank
// ones kept and no extra one at the end. An empty list gives an empty file.
QByteArray ListFileBytes(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

}  // namespace

// Does not report a failure: the caller gets false and can show ListSaveFailedText.
bool TCVOptions::SaveListFile(const QString& path, const QStringList& lines) const {
    return platform::WriteFileAtomically(path, ListFileBytes(lines));
}

QStringList TCVOptions::ReadListFile(const QString& path, bool* exists) {
    TListFileState state = TListFileState::Missing;
    QStringList lines = ReadListFile(path, &state);
    // False for an unreadable file as well as for a missing one; a caller that must tell them
    // apart uses the overload with the state.
    if (exists) *exists = state == TListFileState::Read;
    return lines;
}

// `state` and `error` may be null. `error` is written only when the file is unreadable, so its
// content means nothing in the other cases.
QStringList TCVOptions::ReadListFile(const QString& path, TListFileState* state, QString* error) {
    const auto fail = [&](const QString& why) {
        if (state) *state = TListFileState::Unreadable;
        if (error) *error = why;
        return QStringList();
    };
    if (state) *state = TListFileState::Missing;
    // Only a regular file of a sensible size is read: a pipe would wait for ever, a device or
    // a huge file fill the memory. A dangling link counts as missing, like a missing file.
    QByteArray bytes;
    const platform::FileReadResult read =
        platform::ReadRegularFile(path, platform::kMaxListFileBytes, bytes);
    if (read.status == platform::FileReadStatus::Missing) return {};
    if (!read.ok()) return fail(read.reason);
    if (state) *state = TListFileState::Read;
    // The list ends at the first NUL byte; the cut is made on the bytes, before they are decoded.
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0) bytes.truncate(nul);
    const QString text = core::DecodeFileText(bytes);

    // Lines are cut out of the text whole: long lists are read on the start-up path.
    QStringList lines;
    const QStringView view(text);
    const qsizetype size = view.size();
    qsizetype start = 0;  // first character after the last line end
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = view[i].unicode();
        if (c != u'\r' && c != u'\n') continue;
        lines << view.sliced(start, i - start).toString();
        // CR LF is one line end, while a lone CR or LF also counts. For "a\r\nb\rc\n" the lines
        // are "a", "b" and "c"; without this step an empty line would follow "a".
        if (c == u'\r' && i + 1 < size && view[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    // Keeps a last line that has no line end. After a final line end `start` equals `size`, and no
    // empty line is added.
    if (start < size) lines << view.sliced(start).toString();
    return lines;
}

// Tells the user about an unreadable file; a missing one stays silent, since callers then turn to
// another source.
QStringList TCVOptions::ReadUserListFile(const QString& path, TListFileState& state) {
    QString why;
    QStringList lines = ReadListFile(path, &state, &why);
    if (state == TListFileState::Unreadable) {
        ReportFailure(
            MainText("ListReadFailed", "The list %1 could not be read (%2). It was left as it is.")
                .arg(QDir::toNativeSeparators(path), why));
    }
    return lines;
}

// Falls back to the default list only when the user's file is missing. An unreadable one gives an
// empty list with `ok` false, so that the caller can avoid saving over it. If both files are
// missing, the list is empty and `ok` is true.
QStringList TCVOptions::LoadDataList(const QString& fileName, bool* ok) const {
    TListFileState state = TListFileState::Missing;
    QStringList lines = ReadUserListFile(GetDataFolder(this) + fileName, state);
    if (state == TListFileState::Missing)
        lines = ReadUserListFile(GetDefaultListPath(fileName), state);
    if (ok) *ok = state != TListFileState::Unreadable;
    return lines;
}

bool TCVOptions::SaveDataFile(const QString& fileName, const QStringList& lines) const {
    // The name is appended without a separator, here and in the loaders, so GetDataFolder has to
    // return a path that ends in one.
    return SaveListFile(GetDataFolder(this) + fileName, lines);
}

void TCVOptions::SaveMigratedCopy(const QString& fileName, const QStringList& lines) const {
    // A new file of the user's, as every copy of defaults is: 0644 whatever the umask.
    QString error;
    if (platform::WriteFileAtomically(GetDataFolder(this) + fileName, ListFileBytes(lines),
                                      mode_t(0644), &error))
        return;
    // Nobody asked for this save, so nobody else would tell the user it failed.
    ReportFailure(ListSaveFailedText(GetDataFolder(this) + fileName));
}

// Builds list lines from registry values in one of two forms. Popup entries keep only the address
// from the data, without duplicates and sorted, both regardless of case; in other sections each
// value becomes "name=data", in the store's order.
QStringList TCVOptions::ReadLegacyListSection(const QString& section) const {
    const QString key = sectionKey() + "\\" + section;
    QStringList lines;
    const bool popup = section.compare(QLatin1String("PopupKeeper"), Qt::CaseInsensitive) == 0;
    for (const QString& name : store_->valueNames(Hive::CurrentUser, key)) {
        const QString data = store_->stringValue(Hive::CurrentUser, key, name).value_or(QString());
        if (!popup) {
            lines << name + "=" + data;
            continue;
        }
        const QString address = PopupAddressPart(data);
        if (address.isEmpty()) continue;
        const bool duplicate = std::any_of(lines.cbegin(), lines.cend(), [&](const QString& s) {
            // The first spelling stays: "Abc" followed by "abc" leaves "Abc".
            return s.compare(address, Qt::CaseInsensitive) == 0;
        });
        if (!duplicate) lines << address;
    }
    if (popup) {
        std::stable_sort(lines.begin(), lines.end(), [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
    }
    return lines;
}

// Takes the user's file, else the older registry section, else the default list, and saves what it
// found so that the next load stops at the file. A file that exists but is empty counts as read: a
// list the user has emptied is not filled again. The registry section is left in place.
QStringList TCVOptions::LoadMigratedList(const QString& fileName, const QString& legacySection,
                                         bool* ok) const {
    if (ok) *ok = true;
    TListFileState state = TListFileState::Missing;
    QStringList lines = ReadUserListFile(GetDataFolder(this) + fileName, state);
    if (state != TListFileState::Missing) {
        // An unreadable list stays as it is: a copy of the defaults must not replace it.
        if (ok) *ok = state == TListFileState::Read;
        return lines;
    }
    lines.clear();
    for (const QString& line : ReadLegacyListSection(legacySection)) {
        // Older entries without data are not carried over.
        if (line.indexOf('=') < line.size() - 1) lines << line;
    }
    if (lines.isEmpty()) {
        lines = ReadUserListFile(GetDefaultListPath(fileName), state);
        // Nothing is saved in place of defaults that could not be read.
        if (state == TListFileState::Unreadable) return lines;
    }
    SaveMigratedCopy(fileName, lines);
    return lines;
}

// The first four loaders name the older registry section that their list may come from; the three
// after them have none and use LoadDataList, which saves no copy.
QStringList TCVOptions::LoadSearchEngines() const {
    return LoadMigratedList(QStringLiteral("search.dat"), QStringLiteral("Search Engines"));
}
QStringList TCVOptions::LoadQuickSearches() const {
    return LoadMigratedList(QStringLiteral("qsearch.dat"), QStringLiteral("QuickSearch"));
}
QStringList TCVOptions::LoadAliases() const {
    return LoadMigratedList(QStringLiteral("aliases.dat"), QStringLiteral("Aliases"));
}
QStringList TCVOptions::LoadTranslators() const {
    return LoadMigratedList(QStringLiteral("translate.dat"), QStringLiteral("Translators"));
}
QStringList TCVOptions::LoadAddressTools() const {
    return LoadDataList(QStringLiteral("addrtool.dat"));
}
QStringList TCVOptions::LoadBadTerms() const {
    return LoadDataList(QStringLiteral("badtrms.dat"));
}
QStringList TCVOptions::LoadGoodTerms() const {
    return LoadDataList(QStringLiteral("goodtrms.dat"));
}

// Has the same order of sources as LoadMigratedList, but also removes the older registry section,
// and so does not share its code.
QStringList TCVOptions::LoadPopupList(bool* ok) const {
    if (ok) *ok = true;
    TListFileState state = TListFileState::Missing;
    QStringList lines = ReadUserListFile(GetDataFolder(this) + QStringLiteral("popup.dat"), state);
    if (state == TListFileState::Unreadable) {
        // Left as it is, and so is the older list, which may be all there is of it elsewhere.
        if (ok) *ok = false;
        return lines;
    }
    if (state == TListFileState::Missing) {
        lines = ReadLegacyListSection(QStringLiteral("PopupKeeper"));
        if (lines.isEmpty()) {
            lines = ReadUserListFile(GetDefaultListPath(QStringLiteral("popup.dat")), state);
        }
        // When the lines came from the registry, `state` is still Missing and the copy is saved;
        // only unreadable defaults prevent it.
        if (state != TListFileState::Unreadable)
            SaveMigratedCopy(QStringLiteral("popup.dat"), lines);
    }
    // The older registry list is gone once the file exists, whichever way it was loaded.
    const QString legacyKey = sectionKey() + QStringLiteral("\\PopupKeeper");
    if (store_->keyExists(Hive::CurrentUser, legacyKey))
        store_->deleteKey(Hive::CurrentUser, legacyKey);
    return lines;
}

// Reads the older section without saving a copy, so the registry is used at each load until
// SaveSearchBar creates the file. There is no default list, and entries without data are kept,
// since that filter belongs to LoadMigratedList.
QStringList TCVOptions::LoadSearchBar() const {
    TListFileState state = TListFileState::Missing;
    QStringList lines =
        ReadUserListFile(GetDataFolder(this) + QStringLiteral("cbsearch.dat"), state);
    if (state != TListFileState::Missing) return lines;
    return ReadLegacyListSection(QStringLiteral("Search Bar"));
}

// The file names here and below must match those in the loaders, or a saved list would not be
// found again. Each save replaces the whole list; a false result is left to the caller to report.
bool TCVOptions::SaveSearchEngines(const QStringList& lines) const {
    return SaveDataFile(QStringLiteral("search.dat"), lines);
}
bool TCVOptions::SaveQuickSearches(const QStringList& lines) const {
    return SaveDataFile(QStringLiteral("qsearch.dat"), lines);
}
bool TCVOptions::SaveAliases(const QStringList& lines) const {
    return SaveDataFile(QStringLiteral("aliases.dat"), lines);
}
bool TCVOptions::SaveTranslators(const QStringList& lines) const {
    return SaveDataFile(QStringLiteral("translate.dat"), lines);
}
bool TCVOptions::SaveAddressTools(const QStringList& lines) const {
    return SaveDataFile(QStringLiteral("addrtool.dat"), lines);
}
bool TCVOptions::SaveBadTerms(const QStringList& lines) const {
    return SaveDataFile(QStringLiteral("badtrms.dat"), lines);
}
bool TCVOptions::SaveGoodTerms(const QStringList& lines) const {
    return SaveDataFile(QStringLiteral("goodtrms.dat"), lines);
}
bool TCVOptions::SavePopupList(const QStringList& lines) const {
    return SaveDataFile(QStringLiteral("popup.dat"), lines);
}
bool TCVOptions::SaveSearchBar(const QStringList& lines) const {
    return SaveDataFile(QStringLiteral("cbsearch.dat"), lines);
}
