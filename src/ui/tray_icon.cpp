#include "ui/tray_icon.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <iterator>

#include "core/startup.h"
#include "core/string_loader.h"
#include "ui/bars/bar_texts.h"
#include "ui/bars/main_menus.h"
#include "widgets/image_lists.h"

namespace {

std::optional<bool>& TrayAvailableOverride() {
    static std::optional<bool> available;
    return available;
}

QString MainText(const char* key) {
    const TStringLoader* loader = StringLoader();
    return loader
               ? loader->GetText(QString::fromLatin1(bars::kMainSection), QString::fromLatin1(key))
               : QString::fromLatin1(key);
}

// The first item's caption is set each time the menu opens; its design-time text only names it.
const bars::TMenuItemDef kTrayMenu[] = {
    {bars::TItemKind::Item, "pmTrayRestore", "__TrayRestore", nullptr, nullptr},
    {bars::TItemKind::Separator, "", "", "", nullptr},
    {bars::TItemKind::Item, "pmTrayExit", "__TrayExit", nullptr, nullptr},
};

}  // namespace

TTrayIcon::TTrayIcon(QWidget* window)
    : QObject(window), window_(window), icon_(new QSystemTrayIcon(this)) {
    setObjectName(QStringLiteral("TrayIcon"));
    icon_->setObjectName(QStringLiteral("tiTray"));
    icon_->setIcon(AppIcon());
    icon_->setToolTip(QString::fromLatin1(kProductName));

    menu_ = bars::BuildMenu(window, QStringLiteral("pmTray"), kTrayMenu, std::size(kTrayMenu));
    QAction* restore = menu_->findChild<QAction*>(QStringLiteral("pmTrayRestore"));
    QAction* exit = menu_->findChild<QAction*>(QStringLiteral("pmTrayExit"));
    menu_->setDefaultAction(restore);
    // Connected after the menu's own localising, so the caption set here is the one shown.
    connect(menu_, &QMenu::aboutToShow, this, &TTrayIcon::pmTrayPopup);
    connect(restore, &QAction::triggered, this, &TTrayIcon::pmTrayRestoreClick);
    connect(exit, &QAction::triggered, this, &TTrayIcon::pmTrayExitClick);
    icon_->setContextMenu(menu_);

    connect(icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (enabled_ && reason == QSystemTrayIcon::Trigger) TrayClick();
            });
    // Minimising is seen on the window's own state changes.
    window_->installEventFilter(this);
}

void TTrayIcon::SetMinimizeToTray(bool on) {
    if (!on && minimizedToTray_) ShowFromTray();
    minimizeToTray_ = on;
    enabled_ = on;
    icon_->setVisible(on);
}

void TTrayIcon::TrayClick() {
    if (minimizeToTray_ && window_->isVisible())
        HideToTray();
    else
        ShowFromTray();
}

void TTrayIcon::pmTrayPopup() {
    if (QAction* restore = menu_->defaultAction())
        restore->setText(MainText(minimizedToTray_ ? "TrayRestore" : "TrayMinimize"));
}

void TTrayIcon::pmTrayExitClick() {
    // The closing questions need a window the user can see.
    if (minimizedToTray_) ShowFromTray();
    window_->close();
}

bool TTrayIcon::RestoreFromTray() {
    if (!minimizedToTray_) return false;
    ShowFromTray();
    return true;
}

bool TTrayIcon::TrayAvailable() {
    if (const std::optional<bool>& forced = TrayAvailableOverride()) return *forced;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TTrayIcon::SetTrayAvailableForTesting(std::optional<bool> available) {
    TrayAvailableOverride() = available;
}

bool TTrayIcon::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::WindowStateChange) WindowMinimized();
    return QObject::eventFilter(watched, event);
}

void TTrayIcon::WindowMinimized() {
    if (!window_->isMinimized() || !minimizeToTray_ || minimizedToTray_ || hidePending_) return;
    // Hidden once the state change has run its course; a window restored in the meantime stays.
    hidePending_ = true;
    QTimer::singleShot(0, this, [this] {
        hidePending_ = false;
        if (window_->isMinimized() && minimizeToTray_ && !minimizedToTray_) HideToTray();
    });
}

void TTrayIcon::HideToTray() {
    // Without a notification area the window would be lost: it stays where it is.
    if (!TrayAvailable()) return;
    icon_->show();
    window_->hide();
    TrayMinimize();
}

void TTrayIcon::ShowFromTray() {
    // The window comes back as it was before it was minimised (maximised or not).
    window_->setWindowState((window_->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window_->show();
    window_->raise();
    window_->activateWindow();
    TrayRestore();
}
