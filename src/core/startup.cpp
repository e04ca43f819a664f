#include "core/startup.h"

#include "core/ini_document.h"
#include "core/options.h"
#include "platform/registry/registry_store.h"
#include "platform/system/default_browser.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

#include <sys/stat.h>

void SystemStartupTasks::RemoveAllAssociations() {
    platform::RemoveAllAssociations(platform::RegistryStore::instance());
}

void SystemStartupTasks::StartPreviousBrowser() {
    platform::StartPreviousDefaultBrowser(platform::RegistryStore::instance());
}

void SystemStartupTasks::ShowAssociationsRemovedBox() {
    QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kProductName), QString(),
                    QMessageBox::Ok);
    box.exec();
}

bool ParseCommandLine(const QStringList& arguments, StartupTasks& tasks) {
    bool goOn = true;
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

bool AllowNewInstance() {
    return true;
}

bool BringToFront(QWidget* mainWindow) {
    if (!mainWindow) return false;
    QWidget* target = mainWindow->window();
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != target && modal->isVisible() && modal->isEnabled()) target = modal;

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
    const QFileInfo info(text);
    if (info.exists() && !info.isFile() && !info.isDir()) {
        // A pipe, device or socket: reading it could wait for ever or never end.
        struct stat st {};
        QString why = QStringLiteral("it is not an ordinary file");
        if (::stat(QFile::encodeName(text).constData(), &st) == 0) {
            if (S_ISFIFO(st.st_mode)) why = QStringLiteral("it is a pipe, not a file");
            if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
                why = QStringLiteral("it is a device, not a file");
        }
        TCVOptions::ReportRefusedFile(text, why);
        return {};
    }
    if (!info.isFile()) return {HandedOverItem::Kind::Address, text};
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
        return {HandedOverItem::Kind::View, text};
    }
    if (extension.compare(QLatin1String(".url"), Qt::CaseInsensitive) == 0) {
        platform::FileReadResult read;
        const auto ini = core::IniDocument::fromFile(text, platform::kMaxShortcutFileBytes, &read);
        if (read.refused()) {
            TCVOptions::ReportRefusedFile(text, read.reason);
            return {};
        }
        return {HandedOverItem::Kind::Document,
                ini.value(QStringLiteral("InternetShortcut"), QStringLiteral("URL"))};
    }
    return {HandedOverItem::Kind::Document, text};
}
