/*
 * Turns command-line arguments and texts handed over from outside into decisions the program can
 * act on. Switches are sorted into unknown ones, information requests, tasks that end the start,
 * and a clean-up mode, each by its own pass over the same argument list. A handed-over text is
 * classified as an address, a document, a view or a refusal, with the script-address test applied
 * both to the text and to the address inside a shortcut. The refusal functions at the end tell the
 * user through one shared message box, and another function raises the window that can take input.
 */
#include "core/startup.h"

#include "core/address_check.h"
#include "core/ini_document.h"
#include "core/options.h"
#include "core/string_loader.h"
#include "platform/registry/registry_store.h"
#include "platform/system/default_browser.h"

#include <cstdio>

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <iterator>

void SystemStartupTasks::RemoveAllAssociations() {
    platform::RemoveAllAssociations(platform::RegistryStore::instance());
}

void SystemStartupTasks::StartPreviousBrowser() {
    platform::StartPreviousDefaultBrowser(platform::RegistryStore::instance());
}

// Blocks in exec() until the user closes the box, so ParseCommandLine goes on to the next argument
// only afterwards. A QApplication must exist by then.
void SystemStartupTasks::ShowAssociationsRemovedBox() {
    QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kProductName), QString(),
                    QMessageBox::Ok);
    box.exec();
}

#ifndef BRISKLET_VERSION
// Stands in when the build defines no version. A build's own definition must be a string literal
// too, since ProgramVersion passes it to QStringLiteral.
#define BRISKLET_VERSION "0.0.0"
#endif

QString ProgramVersion() {
    return QStringLiteral(BRISKLET_VERSION);
}

namespace {

// Switches written exactly so.
constexpr const char* kExactSwitches[] = {
    "--boing", "-boing",   "--undef", "-undef", "--uninstall", "-uninstall", "--clean",
    "-clean",  "--cleano", "-cleano", "--help", "-h",          "--version"};
// The automation switches: after "/" or "-", in any letter case.
constexpr const char* kAutomationSwitches[] = {"RegServer", "UnregServer", "Automation",
                                               "Embedding"};
// From here on the arguments are the engine's switches.
constexpr char kEngineArguments[] = "--webEngineArgs";

// The size test comes first because front() needs a non-empty string. Exactly one prefix character
// is dropped before the comparison: "/REGSERVER" and "-regserver" match, while "--RegServer"
// leaves "-RegServer" and does not.
bool IsAutomationSwitch(const QString& arg) {
    if (arg.size() < 2 || (arg.front() != u'/' && arg.front() != u'-')) return false;
    for (const char* name : kAutomationSwitches) {
        if (QStringView(arg).mid(1).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

}  // namespace

// Returns the unrecognised switches in argument order, repeated ones included. For "-regserver
// -Clean /tmp --webEngineArgs --foo" the result is just "-Clean": the first is an automation
// switch in any case, exact switches are case-sensitive, "/tmp" counts as a path, and the scan
// stops before "--foo".
QStringList UnknownSwitches(const QStringList& arguments) {
    QStringList unknown;
    for (const QString& arg : arguments) {
        if (arg == QLatin1String(kEngineArguments)) break;
        // "-" alone is no switch, and "/..." is a path unless it names an automation switch.
        if (arg.size() < 2 || arg.front() != u'-') continue;
        if (IsAutomationSwitch(arg)) continue;
        const bool known =
            std::any_of(std::begin(kExactSwitches), std::end(kExactSwitches),
                        [&arg](const char* name) { return arg == QLatin1String(name); });
        if (!known) unknown << arg;
    }
    return unknown;
}

// An empty result means that no information was asked for. Both flags are gathered before either
// is answered, so help wins over the version whatever their order.
QString InformationText(const QStringList& arguments) {
    bool help = false;
    bool version = false;
    for (const QString& arg : arguments) {
        if (arg == QLatin1String(kEngineArguments)) break;
        help = help || arg == QLatin1String("--help") || arg == QLatin1String("-h");
        version = version || arg == QLatin1String("--version");
    }
    if (help) {
        return QStringLiteral(
            "Usage: brisklet [SWITCH]...\n"
            "The desktop front end of a dealer management system (DMS): a tabbed web browser\n"
            "whose first tab shows the DMS. Addresses and files named on the command line are\n"
            "not opened; hand them to a running Brisklet instead (see the manual page).\n"
            "\n"
            "  --boing, -boing        stop being the default browser, show a confirmation, exit\n"
            "  --undef, -undef, --uninstall, -uninstall\n"
            "                         start the browser that was the default before, stop\n"
            "                         being the default browser, exit\n"
            "  --clean, -clean        open the Clean Up window as the program starts\n"
            "  --cleano, -cleano      run the remembered clean-up before the first page\n"
            "  -RegServer             write the session bus's service file, exit\n"
            "  -UnregServer           remove the session bus's service file, exit\n"
            "  -Automation, -Embedding\n"
            "                         accepted; start as usual (the bus starts Brisklet so)\n"
            "  --webEngineArgs ARG... hand the remaining arguments to the web engine\n"
            "  -h, --help             print this help and exit\n"
            "  --version              print the version and exit\n"
            "\n"
            "The automation switches may also be written with \"/\" and in any letter case.\n"
            "Settings: ~/.config/brisklet/registry/, over the administrator's in\n"
            "$XDG_CONFIG_DIRS/Marrowby/brisk/ (default /etc/xdg/Marrowby/brisk/).\n");
    }
    if (version) return QStringLiteral("Brisklet %1\n").arg(ProgramVersion());
    return {};
}

bool ParseCommandLine(const QStringList& arguments, StartupTasks& tasks) {
    for (const QString& arg : UnknownSwitches(arguments)) {
        std::fprintf(stderr, "brisklet: unknown switch \"%s\" ignored (see brisklet --help)\n",
                     arg.toLocal8Bit().constData());
    }
    // Flushed before the tasks below run, because one of them can wait on a message box.
    std::fflush(stderr);
    bool goOn = true;
    // A task switch clears goOn but does not end the loop, so several on one line each run in the
    // order given. Unknown switches have no effect on the result.
    for (const QString& arg : arguments) {
        if (arg == QLatin1String("--boing") || arg == QLatin1String("-boing")) {
            tasks.RemoveAllAssociations();
            tasks.ShowAssociationsRemovedBox();
            goOn = false;
        } else if (arg == QLatin1String("--undef") || arg == QLatin1String("-undef") ||
                   arg == QLatin1String("--uninstall") || arg == QLatin1String("-uninstall")) {
            tasks.StartPreviousBrowser();
            tasks.RemoveAllAssociations();
            goOn = false;
        }
    }
    return goOn;
}

// The last matching switch decides: "--clean --cleano" gives RunRemembered, the reverse order
// OpenWindow.
StartupCleanUp StartupCleanUpMode(const QStringList& arguments) {
    StartupCleanUp mode = StartupCleanUp::None;
    for (const QString& arg : arguments) {
        if (arg == QLatin1String("--clean") || arg == QLatin1String("-clean"))
            mode = StartupCleanUp::OpenWindow;
        else if (arg == QLatin1String("--cleano") || arg == QLatin1String("-cleano"))
            mode = StartupCleanUp::RunRemembered;
    }
    return mode;
}

bool AllowNewInstance() {
    return true;
}

// False only for a null window. True means the requests were made, not that the window system
// granted the focus.
bool BringToFront(QWidget* mainWindow) {
    if (!mainWindow) return false;
    QWidget* target = mainWindow->window();
    QWidget* modal = QApplication::activeModalWidget();
    // An open modal dialog blocks input to the windows behind it, so raising the main window would
    // give the user something that does not respond; the dialog is raised instead.
    if (modal && modal != target && modal->isVisible() && modal->isEnabled()) target = modal;

    // Only the minimized bit is cleared, so a window that was maximized or full-screen before
    // comes back that way.
    if (target->isMinimized())
        target->setWindowState((target->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    target->show();
    target->raise();
    target->activateWindow();
    // Activation completes later, and window systems that forbid taking the focus (Wayland)
    // refuse it: ask for the user's attention too (nothing happens once the window is active).
    if (!target->isActiveWindow()) QApplication::alert(target);
    return true;
}

HandedOverItem ClassifyHandedOver(const QString& text) {
    if (text.isEmpty()) return {};
    // Before looking for a file: a file named like a script address must not be opened as one.
    if (IsScriptAddress(text)) return {HandedOverItem::Kind::Refused, text, {}};
    const QFileInfo info(text);
    if (info.exists() && !info.isFile() && !info.isDir()) {
        // A pipe, device or socket: reading it could wait for ever or never end.
        TCVOptions::ReportRefusedFile(text, platform::NotRegularFileReason(text));
        return {};
    }
    // Folders come through here as well as texts that name nothing on disk; both have to pass the
    // address check.
    if (!info.isFile()) {
        const QString problem = addresscheck::AddressProblem(text);
        if (!problem.isEmpty()) return {HandedOverItem::Kind::NotAddress, text, problem};
        return {HandedOverItem::Kind::Address, text, {}};
    }
    // The extension runs from the last dot, dot included: "a.b.URL" gives ".URL", which matches
    // ".url" below. A name without a dot gives an empty extension and falls through to the plain
    // document case.
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    if (extension.compare(QLatin1String(".kgp"), Qt::CaseInsensitive) == 0) {
        // Views are read whole when they open: one too large to be is refused here.
        if (info.size() > platform::kMaxViewFileBytes) {
            TCVOptions::ReportRefusedFile(
                text, QStringLiteral("it is larger than %1")
                          .arg(platform::ByteSizeText(platform::kMaxViewFileBytes)));
            return {};
        }
        return {HandedOverItem::Kind::View, text, {}};
    }
    if (extension.compare(QLatin1String(".url"), Qt::CaseInsensitive) == 0) {
        platform::FileReadResult read;
        const auto ini = core::IniDocument::fromFile(text, platform::kMaxShortcutFileBytes, &read);
        if (read.refused()) {
            TCVOptions::ReportRefusedFile(text, read.reason);
            return {};
        }
        // The first script test saw just the shortcut's path. The address inside comes from the
        // file's content, so it needs the same tests before it replaces the path as the item to
        // open.
        const QString address =
            ini.value(QStringLiteral("InternetShortcut"), QStringLiteral("URL"));
        if (IsScriptAddress(address)) return {HandedOverItem::Kind::Refused, address, {}};
        const QString problem = address.trimmed().isEmpty() ? Text("MAIN", "ShortcutWithoutAddress")
                                                            : addresscheck::AddressProblem(address);
        // The item carries the shortcut's path here, whereas a refused script address is carried
        // itself, so the user is told about the thing at fault.
        if (!problem.isEmpty()) return {HandedOverItem::Kind::NotAddress, text, problem};
        return {HandedOverItem::Kind::Document, address, {}};
    }
    return {HandedOverItem::Kind::Document, text, {}};
}

// Collects the scheme in lower case up to the first colon and looks it up. " Java\tScript:x"
// yields "javascript" and is true; "localhost:8080" yields "localhost" and is false; "host/a:b"
// stops at the slash and is false.
bool IsScriptAddress(const QString& address) {
    // As a browser reads an address: blanks and control characters around it are dropped, and
    // tabs and line breaks anywhere ("java\tscript:" is "javascript:").
    qsizetype begin = 0;
    qsizetype end = address.size();
    while (begin < end && address.at(begin).unicode() <= 0x20) ++begin;
    while (end > begin && address.at(end - 1).unicode() <= 0x20) --end;
    QString scheme;
    bool colon = false;
    for (qsizetype i = begin; i < end && !colon; ++i) {
        const char16_t ch = address.at(i).unicode();
        if (ch == u'\t' || ch == u'\n' || ch == u'\r') continue;
        if (ch == u':') {
            colon = true;
            continue;
        }
        const bool letter = (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z');
        // These characters count only after a first letter, as in "view-source"; "1a:" is
        // therefore no scheme.
        const bool other = (ch >= u'0' && ch <= u'9') || ch == u'+' || ch == u'-' || ch == u'.';
        // Not a scheme (a plain word, a path, a host): nothing that runs.
        if (!letter && !(other && !scheme.isEmpty())) return false;
        scheme += QChar(ch >= u'A' && ch <= u'Z' ? char16_t(ch - u'A' + u'a') : ch);
    }
    if (!colon) return false;
    if (scheme.isEmpty()) return false;
    static const char* const kScriptSchemes[] = {"javascript", "vbscript",   "jscript",
                                                 "livescript", "ecmascript", "mocha",
                                                 "data",       "blob",       "filesystem"};
    for (const char* known : kScriptSchemes)
        if (scheme == QLatin1String(known)) return true;
    // "view-source:" shows what it wraps; it is as harmful as that address.
    if (scheme == QLatin1String("view-source")) {
        // The first colon is the one the loop stopped at, as nothing skipped before it can be a
        // colon. Each call works on a shorter text, so nested "view-source:" prefixes come to an
        // end.
        return IsScriptAddress(address.mid(address.indexOf(u':') + 1));
    }
    return false;
}

namespace {

// Shows a refusal over `parent`, posted, so it never opens inside an engine's or a caller's
// callback; while one such box is open no other is stacked on it.
void ShowRefusal(QWidget* parent, const QString& text, const QString& name) {
    // Shared by both kinds of refusal: while a box is pending, a further refusal is dropped, not
    // queued. The QPointer also turns null if the parent is destroyed and takes the box with it,
    // so later refusals are not blocked.
    static QPointer<QMessageBox> pending;
    if (pending) return;
    auto* box = new QMessageBox(QMessageBox::Warning, QString::fromLatin1(kProductName), text,
                                QMessageBox::Ok, parent);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The text quotes input from outside; as plain text, any markup in it is shown literally.
    box->setTextFormat(Qt::PlainText);
    pending = box;
    QObject::connect(box, &QMessageBox::finished, box, [] { pending = nullptr; });
    // With the box as context object, the call is discarded if the box is destroyed before the
    // event loop gets to it.
    QTimer::singleShot(0, box, [box] { box->open(); });
}

// Long texts are shortened; the box only has to say which one it was.
QString Shown(const QString& text) {
    const QString shown = text.trimmed();
    // 80 characters pass unchanged; 81 become 77 plus three dots, 80 again.
    return shown.size() > 80 ? shown.left(77) + QStringLiteral("...") : shown;
}

}  // namespace

// True means the address was refused and the caller must not open it, even if no new box appeared
// because one was already pending.
bool RefuseScriptAddress(QWidget* parent, const QString& address) {
    if (!IsScriptAddress(address)) return false;
    ShowRefusal(parent, Text("MAIN", "ScriptAddressRefused").arg(Shown(address)),
                QStringLiteral("scriptAddressRefusedBox"));
    return true;
}

void RefuseNotAnAddress(QWidget* parent, const QString& text, const QString& reason) {
    // Both values go into one arg() call, so a "%2" inside the quoted text is not taken for the
    // reason's placeholder.
    ShowRefusal(parent, Text("MAIN", "AddressRefused").arg(Shown(text), reason),
                QStringLiteral("addressRefusedBox"));
}
