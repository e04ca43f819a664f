#pragma once

#include <QObject>

class TfrmMain;

// The main window's view commands: saving tabs as a view, adding tabs to a view, opening a view,
// mailing one, and the Views menu kept in step with the Views folder.
class TViewCommands : public QObject {
    Q_OBJECT
public:
    explicit TViewCommands(TfrmMain* window);

private:
    TfrmMain* window_;
};
