#pragma once

#include <QObject>

class TfrmMain;

// The main window's mail, news and editor commands, and the engine's own synchronise and Internet
// options commands.
class TMailCommands : public QObject {
    Q_OBJECT
public:
    explicit TMailCommands(TfrmMain* window);

private:
    TfrmMain* window_;
};
