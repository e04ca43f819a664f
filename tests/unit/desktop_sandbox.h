#pragma once

// A desktop of the test's own: the user's and the system's configuration and data folders in a
// fresh home, no desktop name, and every program the code would start recorded instead of run.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

#include "platform/system/desktop_entries.h"
#include "support/test_env.h"

namespace desktoptest {

struct Started {
    QString program;
    QStringList arguments;
    bool operator==(const Started&) const = default;
};

class DesktopSandbox {
public:
    DesktopSandbox()
        : outerHome_(qEnvironmentVariable("HOME")),
          saved_{Save("XDG_DATA_DIRS"), Save("XDG_CONFIG_DIRS"), Save("XDG_CURRENT_DESKTOP")},
          launches_(
              [this](const QString& program, const QStringList& arguments) {
                  started.append({program, arguments});
                  return true;
              },
              [this](const QUrl& url) {
                  opened.append(url);
                  return true;
              }) {
        // The system's MIME database stays visible (its type names are not under test); its
        // applications do not. The link lives in the test program's own home, as the MIME
        // database keeps the folders it found for the rest of the run.
        const QString mimeData = outerHome_ + "/mime-data";
        QDir().mkpath(mimeData);
        QFile::link("/usr/share/mime", mimeData + "/mime");
        qputenv("XDG_DATA_DIRS", (systemData() + ":" + mimeData).toUtf8());
        qputenv("XDG_CONFIG_DIRS", systemConfig().toUtf8());
        qunsetenv("XDG_CURRENT_DESKTOP");
    }
    ~DesktopSandbox() {
        for (const SavedVariable& v : saved_) {
            if (v.wasSet)
                qputenv(v.name, v.value);
            else
                qunsetenv(v.name);
        }
    }
    DesktopSandbox(const DesktopSandbox&) = delete;
    DesktopSandbox& operator=(const DesktopSandbox&) = delete;

    QString userConfig() const { return home.configHome(); }
    QString userApplications() const { return home.dataHome() + "/applications"; }
    QString systemConfig() const { return home.path() + "/etc-xdg"; }
    QString systemData() const { return home.path() + "/usr-share"; }
    QString systemApplications() const { return systemData() + "/applications"; }

    // A desktop entry in `folder`; `extra` lines go into its [Desktop Entry] group.
    static bool WriteApp(const QString& folder, const QString& id, const QString& name,
                         const QString& exec, const QString& mimeTypes,
                         const QByteArray& extra = {}) {
        return testsupport::WriteFile(
            folder + "/" + id, "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() +
                                   "\nExec=" + exec.toUtf8() + "\nMimeType=" + mimeTypes.toUtf8() +
                                   "\n" + extra);
    }
    static bool WriteText(const QString& path, const QByteArray& text) {
        return testsupport::WriteFile(path, text);
    }
    static QByteArray ReadText(const QString& path) { return testsupport::ReadFile(path); }

private:
    QString outerHome_;  // before `home` replaces it

public:
    testsupport::ScopedTestHome home;
    QList<Started> started;
    QList<QUrl> opened;

private:
    struct SavedVariable {
        const char* name;
        bool wasSet;
        QByteArray value;
    };
    static SavedVariable Save(const char* name) {
        return {name, qEnvironmentVariableIsSet(name), qgetenv(name)};
    }
    QList<SavedVariable> saved_;
    platform::ScopedLaunchOverride launches_;
};

}  // namespace desktoptest
