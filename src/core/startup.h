#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The system tasks the command-line switches perform instead of opening the browser.
class StartupTasks {
public:
    virtual ~StartupTasks() = default;
    // Gives every association class back (the program stops being the default browser).
    virtual void RemoveAllAssociations() = 0;
    // Starts the browser the program replaced as the default, if one is known.
    virtual void StartPreviousBrowser() = 0;
    // The box that tells the user the associations were given back: titled "Brisklet", no text,
    // only an OK button. Returns when the user has closed it.
    virtual void ShowAssociationsRemovedBox() = 0;
};

// The real tasks: the process-wide registry store, the user's mimeapps.list, a message box.
class SystemStartupTasks : public StartupTasks {
public:
    void RemoveAllAssociations() override;
    void StartPreviousBrowser() override;
    void ShowAssociationsRemovedBox() override;
};

// The program's name, its windows' title.
inline constexpr char kProductName[] = "Brisklet";

// The program's version ("0.1.0").
QString ProgramVersion();

// Looks at every argument (without the program's own name) in order, each compared exactly and
// as a whole. "--boing"/"-boing" and "--undef"/"-undef"/"--uninstall"/"-uninstall" perform their
// task and mark the run as not to go on; every other argument is accepted and does nothing.
// Switches the program does not know are named on standard error (and otherwise ignored).
// Returns whether to go on and open the browser.
bool ParseCommandLine(const QStringList& arguments, StartupTasks& tasks);

// The start-up clean-up the switches ask for: "--clean"/"-clean" opens the Clean Up window once
// the main window is up; "--cleano"/"-cleano" runs the remembered clean-up before the first page
// loads. Each argument is compared exactly and as a whole; the last such switch counts.
enum class StartupCleanUp { None, OpenWindow, RunRemembered };
StartupCleanUp StartupCleanUpMode(const QStringList& arguments);

// The arguments that look like switches ("-x", "--x", "/RegServer"...) but are none the
// program knows. Addresses and file paths are no switches; neither is anything after
// "--webEngineArgs", which is the engine's.
QStringList UnknownSwitches(const QStringList& arguments);

// "--help" (or "-h") and "--version" anywhere among the arguments: the text to print on
// standard output before the program exits, without opening a window or reading settings.
// Empty for any other command line.
QString InformationText(const QStringList& arguments);

// Every launch runs as an instance of its own.
bool AllowNewInstance();

// Brings the active modal window, or else `mainWindow`, to the front: restored when minimised,
// raised and asked to become the active window (the window system completes that later, or
// refuses it, in which case the window asks for the user's attention). False when there is no
// window.
bool BringToFront(QWidget* mainWindow);

// What a handed-over text names.
struct HandedOverItem {
    enum class Kind {
        None,       // empty text: nothing to open
        Address,    // not an existing file: opened as an address
        View,       // an existing ".kgp" file: opened as a view
        Document,   // another existing file (a ".url" file gives its address): shown in a tab
        Refused,    // an address that would run as script in the page it lands in: not opened
        NotAddress  // a text that is no address (a blank in a server name): not opened
    };
    Kind kind = Kind::None;
    QString target;  // the address, the view's path, or what the tab shows
    QString reason;  // why a text that is no address is none
};

// Sorts a handed-over text: an existing file whose name ends in ".kgp" (any case) is a view;
// an existing ".url" file stands for the value "URL" of its section "InternetShortcut"; another
// existing file is shown as it is; anything else is an address. A script address, given
// directly or as a ".url" file's address, is refused (its target is the refused address). Files
// that cannot be used are refused (nothing to open) and the user is told why: a pipe, device or
// socket, a view larger than 16 MB, a shortcut larger than 1 MB or unreadable. A text that is
// not an address at all ("vehicle record 4711"), given directly or as a ".url" file's address,
// is no address, with the reason.
HandedOverItem ClassifyHandedOver(const QString& text);

// Whether an address would run as script, or as a document made up by whoever wrote it, in the
// page it is opened in: "javascript:", "vbscript:", "data:" and the other script-bearing
// schemes, in any letter case, with the blanks and control characters a browser ignores around
// and inside the scheme. Addresses that come from outside the program (another program, a
// shortcut or view file, a favorite, a list) are never opened when this says yes.
bool IsScriptAddress(const QString& address);

// Refuses an address that came from outside the program when it is a script address: tells the
// user in a box over `parent` (posted, so it never opens inside an engine's or a caller's
// callback; while one such box is open no other is stacked on it) and answers true. Answers
// false, and shows nothing, for any other address.
bool RefuseScriptAddress(QWidget* parent, const QString& address);

// Tells the user, in the same way, that a text handed over is no address, and why.
void RefuseNotAnAddress(QWidget* parent, const QString& text, const QString& reason);
