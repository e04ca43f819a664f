/*
 * Keeps a bounded list of closed tabs as single strings and opens their addresses again. The tab
 * manager's callback appends entries through RememberClosedTab; the Reopen menus are rebuilt from
 * the list each time they open. ReopenLastClosed takes the newest entry off, while choosing a menu
 * item leaves the list as it is.
 */
#include "ui/closed_tabs.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QUrl>

#include "browser/browser_texts.h"
#include "core/page_text.h"
#include "tabs/browser_tab.h"
#include "tabs/tab_manager.h"
#include "widgets/menu_text.h"

namespace {

// What follows the entry's number: title "=" address.
QString AfterNumber(const QString& entry) {
    // Without a "=" there is nothing usable, and title and address both come out empty.
    const int sign = entry.indexOf(QLatin1Char('='));
    return sign < 0 ? QString() : entry.mid(sign + 1);
}

}  // namespace

TClosedTabs::TClosedTabs(const TFeatureContext& context)
    : QObject(context.window->Widget()),
      context_(context),
      window_(context.window->Widget()),
      tabs_(context.tabs) {
    tabs_->SetRememberClosedTab([this](TBrowserTab* tab) { RememberClosedTab(tab); });
    // The search runs once, so the Reopen menus must already exist when this object is made.
    for (QMenu* menu : window_->findChildren<QMenu*>(QStringLiteral("pmFileReopen")))
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { pmFileReopenClick(menu); });
}

QString TClosedTabs::TitleOf(const QString& entry) {
    const QString rest = AfterNumber(entry);
    const int sign = rest.indexOf(QLatin1Char('='));
    return (sign < 0 ? rest : rest.left(sign)).trimmed();
}

// Splits at the first "=" after the number, so later ones stay in the address: "3=News=page?x=1"
// gives "page?x=1". This holds because RememberClosedTab strips "=" from titles.
QString TClosedTabs::AddressOf(const QString& entry) {
    const QString rest = AfterNumber(entry);
    const int sign = rest.indexOf(QLatin1Char('='));
    return sign < 0 ? QString() : rest.mid(sign + 1).trimmed();
}

void TClosedTabs::RememberClosedTab(TBrowserTab* tab) {
    if (!tab) return;
    const QString address = tab->CurrentURL();
    if (address.isEmpty() || address == QLatin1String("about:blank")) return;
    QString title = tab->Caption().trimmed();
    if (title.isEmpty()) return;
    title.remove(QLatin1Char('='));
    while (entries_.size() >= kMaxEntries) entries_.removeFirst();
    // The number is not a unique key. The first entry gets 0, but once the list is full the oldest
    // is dropped first and each further entry gets 24.
    entries_.append(QString::number(entries_.size()) + QLatin1Char('=') + title + QLatin1Char('=') +
                    address);
}

void TClosedTabs::ReopenLastClosed() {
    if (entries_.isEmpty()) return;
    const QString address = AddressOf(entries_.takeLast());
    tabs_->OpenAddress(address, true);
}

void TClosedTabs::pmFileReopenClick(QMenu* menu) {
    if (!menu) return;
    // The old items are noted now and removed only after the new ones are in, so the opening menu
    // does not become empty in between.
    const QList<QAction*> before = menu->actions();
    if (entries_.isEmpty()) {
        QAction* empty = menu->addAction(browsertexts::GlobalText("EmptyFolder", "(Empty)"));
        empty->setEnabled(false);
    } else {
        const QString accelerators = QString::fromLatin1(kAccelerators);
        int i = 0;
        // Walks backwards, so the newest entry gets "1" and the tenth "A". The accelerator string
        // must hold at least kMaxEntries characters, or at(i) runs past its end.
        for (auto entry = entries_.crbegin(); entry != entries_.crend(); ++entry, ++i) {
            const QString title = TitleOf(*entry);
            const QString address = AddressOf(*entry);
            QString caption =
                QStringLiteral("&") + accelerators.at(i) + QString(6, QLatin1Char(' '));
            // A title's own "&" is shown, not taken for an accelerator.
            caption += FittingMenuCaption(menu, title);
            QAction* item = menu->addAction(caption);
            item->setToolTip(pagetext::ToolTip(address));
            item->setStatusTip(pagetext::Line(address));
            item->setData(address);
            if (i == 0) {
                // Shown only: Ctrl+Q itself is the key handling's.
                item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
                item->setShortcutContext(Qt::WidgetShortcut);
            }
            // The address is captured by value, so the item still works if the list changes while
            // the menu is open.
            connect(item, &QAction::triggered, this,
                    [this, address] { OpenEntryAddress(address); });
        }
    }
    for (QAction* old : before) {
        menu->removeAction(old);
        // Only items the menu owns are deleted, and not until control returns to the event loop,
        // as this runs inside the menu's own signal.
        if (old->parent() == menu) old->deleteLater();
    }
}

// An address that names an existing local file goes to the desktop's program for it rather than to
// a tab. For the rest, the FavoritesNewWin setting decides whether a new tab is used.
void TClosedTabs::OpenEntryAddress(const QString& address) {
    if (!context_.window->CheckLoggedOn()) return;
    if (QFileInfo(address).isFile()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(address));
        return;
    }
    tabs_->OpenAddress(address, context_.window->Settings().FavoritesNewWin);
}
