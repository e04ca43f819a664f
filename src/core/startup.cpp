#include "core/startup.h"

#include "core/ini_document.h"
#include "platform/registry/registry_store.h"
#include "platform/system/default_browser.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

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
    if (!info.isFile()) return {HandedOverItem::Kind::Address, text};
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    if (extension.compare(QLatin1String(".kgp"), Qt::CaseInsensitive) == 0)
        return {HandedOverItem::Kind::View, text};
    if (extension.compare(QLatin1String(".url"), Qt::CaseInsensitive) == 0) {
        const auto ini = core::IniDocument::fromFile(text);
        return {HandedOverItem::Kind::Document,
                ini.value(QStringLiteral("InternetShortcut"), QStringLiteral("URL"))};
    }
    return {HandedOverItem::Kind::Document, text};
}
