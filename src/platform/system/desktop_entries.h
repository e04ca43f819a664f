#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace platform {

// Starting other programs. Everything the program starts on the user's behalf (mail clients,
// editors, the mail composer, "mailto:" addresses) goes through StartProcess or OpenExternalUrl,
// so that tests can watch what would be started without starting it.
using ProcessStarter = std::function<bool(const QString& program, const QStringList& arguments)>;
using UrlOpener = std::function<bool(const QUrl& url)>;

// QProcess::startDetached(program, arguments): the program itself, never a shell.
bool StartProcess(const QString& program, const QStringList& arguments);
// QDesktopServices::openUrl.
bool OpenExternalUrl(const QUrl& url);

// Replaces the starter and the opener for its lifetime (tests); the previous ones come back when
// it ends. An empty function leaves that one as it was.
class ScopedLaunchOverride {
public:
    explicit ScopedLaunchOverride(ProcessStarter starter, UrlOpener opener = {});
    ~ScopedLaunchOverride();
    ScopedLaunchOverride(const ScopedLaunchOverride&) = delete;
    ScopedLaunchOverride& operator=(const ScopedLaunchOverride&) = delete;

private:
    ProcessStarter previousStarter_;
    UrlOpener previousOpener_;
};

// One installed application, from its desktop entry ([Desktop Entry] group).
struct DesktopApplication {
    QString id;    // desktop file id, e.g. "org.gnome.Evolution.desktop"
    QString path;  // the file
    QString name;  // Name
    QString exec;  // Exec, as written
    QStringList mimeTypes;
};

// The applications folders in lookup order: $XDG_DATA_HOME/applications, then each
// $XDG_DATA_DIRS entry's applications folder.
QStringList ApplicationFolders();

// Reads one desktop entry; nullopt when it is not a usable application (no [Desktop Entry]
// group, Type other than Application, Hidden=true, no Exec).
std::optional<DesktopApplication> ReadDesktopApplication(const QString& path, const QString& id);

// The installed applications that handle `mimeType`, as the desktop lists them: folder by folder
// in lookup order, in each folder first in the order of its mimeinfo.cache line, then the other
// entries whose MimeType names the type, by desktop id. An id found in an earlier folder hides
// the same id further on.
QList<DesktopApplication> ApplicationsForMimeType(const QString& mimeType);

// The default application for `mimeType` by the freedesktop rules: [Default Applications] of the
// mimeapps.list files (user configuration, system configuration, then the applications folders;
// desktop-specific lists first), the first installed entry; else [Added Associations] the same
// way; else the first application of ApplicationsForMimeType. Entries named in [Removed
// Associations] of an earlier list do not count, nor `excluded`. Empty when none.
QString DefaultApplicationId(const QString& mimeType, const QString& excluded = QString());
// The default someone chose: only [Default Applications] counts, installed or not, so an
// application that merely handles the type is never taken for the chosen one. Empty when none.
QString ChosenApplicationId(const QString& mimeType);

// The command that opens `document` with an application: its Exec line as argv; the document
// takes the place of the first %f, %F, %u, %U or "%1" as one argument (other field codes are
// dropped), or is appended as the last argument when there is no such code. Empty when the line
// is malformed.
QStringList ApplicationCommand(const QString& exec, const QString& document);

// Starts an application without a document (field codes dropped). False when it is not
// installed, its Exec is malformed or it could not be started.
bool StartApplication(const QString& desktopId);
// Starts an application with one document or address, placed as ApplicationCommand places it.
bool StartApplication(const QString& desktopId, const QString& document);

// Runs a command line taken from an application's Exec line (the hint of a mail client item):
// parsed into argv like an Exec line and started directly, never through a shell.
bool RunCommandLine(const QString& commandLine);

// The installed applications that open web pages (text/html), for the edit menu: caption Name,
// hint the desktop id.
QList<DesktopApplication> HtmlEditors();

// EditClick's command for the editor `desktopId` and a page file: empty when the editor is not
// installed or its Exec is malformed.
QStringList EditorCommand(const QString& desktopId, const QString& path);

}  // namespace platform
