/*
 * Stands in for the main window when tabs are tested without one. Calls a tab makes on its host
 * arrive at FakeTabHost, which logs them or answers from fields the test sets beforehand. Tabs
 * made here go into the page strip and are followed by a TabSignalLog, so that requests and
 * signals can be checked side by side. Nothing runs on a timer: a delayed sweep is only noted, and
 * the test calls Sweep() itself.
 */
#pragma once

// A window as small as a tab needs: it places new tabs after the active one in its strip and
// records what the tabs (and popup windows) ask of it and what its tabs signal. The answers are the
// test's to choose.

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

#include "platform/engine/browser_engine.h"
#include "platform/engine/scripted_browser.h"
#include "tabs/browser_tab.h"
#include "tabs/page_control.h"
#include "tabs/page_icon_cache.h"
#include "tabs/tab_host.h"

namespace testsupport {

// Records what tabs signal of the state the window shows (every tab it follows, active or not).
class TabSignalLog : public QObject {
public:
    // Call once per tab: a second call would connect the lambdas again and count each signal
    // twice. The log is the context object of the connections, so they end when it or the tab
    // goes.
    void Follow(TBrowserTab* tab) {
        connect(tab, &TBrowserTab::titleChanged, this, [this] { ++titles; });
        connect(tab, &TBrowserTab::indicatorsChanged, this, [this] { ++indicators; });
        connect(tab, &TBrowserTab::navigationStateChanged, this, [this] { ++navigation; });
        connect(tab, &TBrowserTab::statusTextChanged, this, [this](int panel, const QString& text) {
            statusTexts.append(QString::number(panel) + QLatin1Char(':') + text);
        });
        connect(tab, &TBrowserTab::addressChanged, this,
                [this](const QString& url) { addresses.append(url); });
        connect(tab, &TBrowserTab::typedAddressCommitted, this,
                [this](const QString& url) { typedAddresses.append(url); });
    }

    int titles = 0;
    int indicators = 0;
    int navigation = 0;
    // "panel:text" for each status text.
    QStringList statusTexts;
    QStringList addresses;
    QStringList typedAddresses;
};

class FakeTabHost : public TTabHost {
public:
    // Where the window puts the program's own icon among the tab pictures.
    static constexpr int kDefaultIcon = 10;

    FakeTabHost(TCVPageControl* strip, QWidget* area) : strip_(strip), area_(area) {
        cache.Add(QString::fromLatin1(PageIconCache::kDefaultEntry), kDefaultIcon);
    }

    TCVPageControl* Strip() const { return strip_; }
    TBrowserTab* NewTab(bool hidden) {
        const int active = strip_->ActivePageIndex();
        // The new page goes right after the active one: active 2 gives position 3, and -1 (no
        // active page) gives 0.
        auto* tab = new TBrowserTab(this, strip_, active < 0 ? 0 : active + 1, hidden, area_);
        created.push_back(tab);
        // Followed only after construction, so signals the tab sends from its constructor are not
        // counted.
        signalled.Follow(tab);
        return tab;
    }
    // Tells whether a tab can be reused instead of making another; null gives false, so the result
    // of ActiveTab() can be passed unchecked.
    bool BlankAndIdle(TBrowserTab* tab) const {
        return tab && tab->CurrentURL() == QLatin1String("about:blank") &&
               !tab->Browser()->Engine()->busy();
    }
    TBrowserTab* ActiveTab() const {
        const int index = strip_->ActivePageIndex();
        return index < 0 ? nullptr : qobject_cast<TBrowserTab*>(strip_->PageData(index));
    }
    // What the window's sweep does: close every discarded tab, from the last to the first.
    void Sweep() {
        // Runs downwards so that a page leaving the strip shifts only positions already visited.
        for (int i = strip_->PageCount() - 1; i >= 0; --i) {
            auto* tab = qobject_cast<TBrowserTab*>(strip_->PageData(i));
            if (tab && tab->Discarded()) tab->CloseTab();
        }
    }

    TBrowserTab* TabForNewWindow() override {
        // Counted before the refusal, so newWindowTabs includes refused requests; a refusal leaves
        // the strip and `created` untouched.
        ++newWindowTabs;
        if (refuseNewWindowTabs) return nullptr;
        // Read before NewTab(), since adding a page may change the active one; the background case
        // puts this index back.
        const int previous = strip_->ActivePageIndex();
        TBrowserTab* tab = NewTab(true);
        if (openInForeground)
            tab->SetFocusOnLoad(true);
        else
            strip_->SetActivePageIndex(previous);
        return tab;
    }
    TBrowserTab* BackgroundTab() override {
        ++backgroundTabs;
        // A reused tab is counted in backgroundTabs but adds nothing to `created`, and the active
        // page stays as it is.
        if (BlankAndIdle(ActiveTab())) return ActiveTab();
        const int previous = strip_->ActivePageIndex();
        TBrowserTab* tab = NewTab(false);
        if (!openInForeground) {
            tab->SetFocusOnLoad(true);
            strip_->SetActivePageIndex(previous);
        }
        return tab;
    }
    TBrowserTab* NewOrReuseTab() override {
        if (BlankAndIdle(ActiveTab())) return ActiveTab();
        return NewTab(false);
    }
    platform::BrowserEngine* OpenPopupWindow(TBrowserTab*,
                                             const platform::NewWindowRequest& request) override {
        // Each call makes another engine and popupEngine keeps only the newest, while
        // popupWindowUrls lists every request.
        popupWindowUrls.append(request.url());
        popupEngine = new platform::ScriptedBrowser(area_);
        return popupEngine;
    }
    void OpenInExternalBrowser(const QString& url) override { externalUrls.append(url); }
    TListMatch CheckPopupUrl(const QString& url) override {
        checkedPopupUrls.append(url);
        return popupAnswer;
    }
    void NoteUnrequestedPopup(const QString& url) override { unrequestedPopups.append(url); }
    void NoteUnrequestedPopups(int count) override { refusedCounts.append(count); }
    void SweepDiscardedTabsAfter(int delayMs) override { sweepDelays.append(delayMs); }
    void SetLoggedOn(bool on) override { loggedOn.append(on); }
    bool IsShuttingDown() const override { return shuttingDown; }
    void ClearClosingMayGoOn() override { ++mayGoOnCleared; }
    PageIconCache& IconCache() override { return cache; }
    int AddTabImage(const QIcon& icon) override {
        // Appended before counting, so the first picture gets 10 + 1 = 11 and images[n] has index
        // 11 + n; 10 stays the default icon's.
        images.append(icon);
        return kDefaultIcon + static_cast<int>(images.size());
    }
    int ZoneOfUrl(const QString& url) override {
        // The prefix also matches https; about:blank and an upper-case HTTP give 0.
        return url.startsWith(QLatin1String("http")) ? 3 : 0;
    }
    int LimitTitleLength() const override { return limitTitleLength; }
    bool ShowFavIcons() const override { return showFavIcons; }
    bool UseFlatBrowserBorder() const override { return false; }
    bool NextTabOnClose() const override { return nextTabOnClose; }
    QStringList AddOnClassIds() const override { return {}; }

    // Settings and answers the test chooses.
    bool openInForeground = true;
    bool refuseNewWindowTabs = false;
    TListMatch popupAnswer = lmNone;
    bool shuttingDown = false;
    int limitTitleLength = 35;
    bool showFavIcons = false;
    bool nextTabOnClose = false;

    // What was asked for.
    std::vector<QPointer<TBrowserTab>> created;
    int newWindowTabs = 0;
    int backgroundTabs = 0;
    QStringList popupWindowUrls;
    QPointer<platform::ScriptedBrowser> popupEngine;
    QStringList externalUrls;
    QStringList checkedPopupUrls;
    QStringList unrequestedPopups;
    QList<int> refusedCounts;
    QList<int> sweepDelays;
    QList<bool> loggedOn;
    int mayGoOnCleared = 0;
    // What the tabs made here signalled.
    TabSignalLog signalled;
    PageIconCache cache;
    QList<QIcon> images;

private:
    // Neither pointer is owned; both must outlive the host's use of them.
    TCVPageControl* strip_;
    QWidget* area_;
};

}  // namespace testsupport
