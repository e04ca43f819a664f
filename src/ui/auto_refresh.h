#pragma once

#include <QObject>

#include <memory>

class QAction;
class QWidget;
class TCommands;
class TTabManager;

namespace core {
class TCVThreadTimer;
}

// Refreshes every tab at a fixed interval: the View menu's "Auto Refresh" submenu
// (`pmViewAutoRefresh`) chooses the interval, which is kept in `AutoRefresh`.
//
// The stored interval takes effect when the window is first shown; the submenu item of that
// interval is checked then (none when no item has it). The interval is written back on every
// change and when the window goes.
class TAutoRefresh : public QObject {
    Q_OBJECT
public:
    // The submenu's items and their intervals in milliseconds (0: no refreshing).
    struct Item {
        const char* name;
        int interval;
    };
    static constexpr Item kItems[] = {{"pmARefNo", 0},       {"pmARef15", 15000},
                                      {"pmARef30", 30000},   {"pmARef60", 60000},
                                      {"pmARef120", 120000}, {"pmARef300", 300000}};

    // `window` holds the submenu's items; `tabs` are the tabs to refresh.
    TAutoRefresh(QWidget* window, TTabManager* tabs, TCommands& commands);
    ~TAutoRefresh() override;

    // Shorter intervals than this (only an edited setting has them) refresh this often: a page
    // refreshed again before it has loaded would never show.
    static constexpr int kShortestInterval = 1000;

    // The current interval; 0 when tabs are not refreshed.
    int Interval() const { return interval_; }
    // Stores `interval` in `AutoRefresh` and makes it the current one: the tabs are refreshed
    // every `interval` milliseconds from now on, or no longer when it is 0. A negative interval
    // counts as 0.
    void SetAutoRefresh(int interval);
    // The submenu's handler: the clicked item becomes the checked one and its interval the
    // current one.
    void ChangeAutoRefresh(QAction* item);

    // The window's first show: the stored interval is taken and its item checked.
    void FirstShow();
    // The window goes: the interval is written to `AutoRefresh` again and the timer freed.
    void WindowDestroyed();

    // The timer, once an interval other than 0 was chosen (nullptr before).
    core::TCVThreadTimer* Timer() const { return timer_.get(); }

private:
    void CheckItemOf(int interval);

    QWidget* window_;
    TTabManager* tabs_;
    int interval_ = 0;
    std::unique_ptr<core::TCVThreadTimer> timer_;
};
