#include "ui/main_window.h"

#include "core/startup.h"

#include <QCloseEvent>

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromLatin1(kProductName));
    setCentralWidget(new QWidget(this));
    resize(1024, 720);
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::OpenHandedOver(const QString& text, bool newTab) {
    if (isHidden())
        show();
    else if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    BringToFront(this);

    const HandedOverItem item = ClassifyHandedOver(text);
    switch (item.kind) {
        case HandedOverItem::Kind::None:
            return;
        case HandedOverItem::Kind::Address:
            OpenAddress(item.target, newTab);
            return;
        case HandedOverItem::Kind::View:
            OpenView(item.target);
            return;
        case HandedOverItem::Kind::Document:
            NavigateHandedOver(item.target, newTab);
            return;
    }
}

void TfrmMain::OpenAddress(const QString& address, bool newTab) {
    emit addressRequested(address, newTab);
}

void TfrmMain::OpenView(const QString& path) {
    emit viewRequested(path);
}

void TfrmMain::NavigateHandedOver(const QString& target, bool newTab) {
    emit navigateRequested(target, newTab);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) emit closed();
}
