#pragma once

#include <QMainWindow>

// The browser's main window.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Opens what another process handed over: the window is restored and brought to the front,
    // then the text is opened (an address, a view, or a file shown in a tab).
    void OpenHandedOver(const QString& text, bool newTab);

signals:
    // The tab work the hand-over asks for, carried out by the tab management.
    void addressRequested(const QString& address, bool newTab);
    void viewRequested(const QString& path);
    void navigateRequested(const QString& target, bool newTab);
    // The window has closed (the run ends).
    void closed();

protected:
    virtual void OpenAddress(const QString& address, bool newTab);
    virtual void OpenView(const QString& path);
    // Takes a new or reused tab (newTab) or the active tab to `target`.
    virtual void NavigateHandedOver(const QString& target, bool newTab);

    void closeEvent(QCloseEvent* event) override;
};
