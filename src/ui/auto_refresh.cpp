/*
 * Runs one repeating timer that refreshes the tabs and ties it to the menu items through the
 * kItems table. A chosen item passes through ChangeAutoRefresh, which moves the check mark and
 * calls SetAutoRefresh to store the interval and restart the timer; FirstShow does the same two
 * steps with the stored value.
 */
#include "ui/auto_refresh.h"

#include <QAction>
#include <QWidget>

#include <algorithm>

#include "core/options.h"
#include "core/thread_timer.h"
#include "tabs/tab_manager.h"
#include "widgets/commands.h"

TAutoRefresh::TAutoRefresh(QWidget* window, TTabManager* tabs, TCommands& commands)
    : QObject(window), window_(window), tabs_(tabs) {
    for (const Item& item : kItems) {
        // The actions are looked up once, by object name, so the menus must exist before this
        // object is made.
        for (QAction* action : window_->findChildren<QAction*>(QString::fromLatin1(item.name)))
            action->setData(item.interval);
        commands.BindAction(item.name, this,
                            [this](QAction* action) { ChangeAutoRefresh(action); });
    }
}

TAutoRefresh::~TAutoRefresh() = default;

void TAutoRefresh::SetAutoRefresh(int interval) {
    interval = std::max(0, interval);
    if (TCVOptions* o = AppOptions()) o->SetInt(TCVIntOption::AutoRefresh, interval);
    interval_ = interval;
    if (interval == 0) {
        if (timer_) timer_->SetEnabled(false);
        return;
    }
    if (!timer_) {
        timer_ = std::make_unique<core::TCVThreadTimer>();
        timer_->SetThreadPriority(core::TThreadPriority::Lower);
        timer_->OnTimer = [this](core::TCVThreadTimer*) {
            if (tabs_) tabs_->RefreshAll();
        };
    }
    // A new interval counts from now, not from the end of the wait under the old one.
    timer_->SetEnabled(false);
    // Only the timer gets the raised value: an interval of 200 is stored and reported as 200 but
    // runs at 1000.
    timer_->SetInterval(std::max(interval, kShortestInterval));
    timer_->SetEnabled(true);
}

void TAutoRefresh::ChangeAutoRefresh(QAction* item) {
    for (const Item& known : kItems) {
        // Items are told apart by object name; one that is not in the table changes nothing.
        if (item->objectName() != QLatin1String(known.name)) continue;
        CheckItemOf(known.interval);
        SetAutoRefresh(known.interval);
        return;
    }
}

void TAutoRefresh::FirstShow() {
    const TCVOptions* o = AppOptions();
    const int stored = o ? o->GetInt(TCVIntOption::AutoRefresh) : 0;
    SetAutoRefresh(stored);
    CheckItemOf(stored);
}

void TAutoRefresh::WindowDestroyed() {
    if (TCVOptions* o = AppOptions()) o->SetInt(TCVIntOption::AutoRefresh, interval_);
    timer_.reset();
}

void TAutoRefresh::CheckItemOf(int interval) {
    for (const Item& item : kItems) {
        for (QAction* action : window_->findChildren<QAction*>(QString::fromLatin1(item.name)))
            action->setChecked(item.interval == interval);
    }
}
