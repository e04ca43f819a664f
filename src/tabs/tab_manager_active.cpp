// What the window shows of the active tab: the tab manager passes on the active tab's signals
// and signals everything once for a tab that becomes active.

#include <QStackedWidget>

#include "tabs/browser_tab.h"
#include "tabs/page_control.h"
#include "tabs/tab_manager.h"
#include "widgets/status_panels.h"

void TTabManager::FollowTab(TBrowserTab* tab) {
    // A tab that is not in front changes nothing the window shows; it is shown in full when it
    // becomes active (TabActivated).
    const auto whenActive = [this, tab](auto signal, auto pass) {
        connect(tab, signal, this, [tab, pass](auto... args) {
            if (tab->IsActiveTab()) pass(args...);
        });
    };
    whenActive(&TBrowserTab::titleChanged, [this] { emit activeTitleChanged(); });
    whenActive(&TBrowserTab::indicatorsChanged, [this] { emit activeIndicatorsChanged(); });
    whenActive(&TBrowserTab::navigationStateChanged,
               [this] { emit activeNavigationStateChanged(); });
    whenActive(&TBrowserTab::statusTextChanged, [this](int panel, const QString& text) {
        emit activeStatusTextChanged(panel, text);
    });
    whenActive(&TBrowserTab::addressChanged,
               [this](const QString& url) { emit activeAddressChanged(url); });
    whenActive(&TBrowserTab::typedAddressCommitted,
               [this](const QString& url) { emit activeTypedAddressCommitted(url); });
}

void TTabManager::TabActivated() {
    SyncPages();
    emit activeTitleChanged();
    if (TBrowserTab* tab = ActiveTab()) {
        if (window_->isActiveWindow()) tab->UIActivate();
        if (tab->LoadState() == TLoadState::Complete) tab->MarkViewed(true);
        emit activeIndicatorsChanged();
        emit activeNavigationStateChanged();
        emit activeAddressChanged(tab->CurrentURL());
        emit activeStatusTextChanged(ProgressPanel, QString());
        emit activeStatusTextChanged(TextPanel, QString());
    }
    strip_->RefreshTabCaptions();
    emit activeTabChanged(ActiveTab());
}
