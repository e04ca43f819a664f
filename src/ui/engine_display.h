#pragma once

#include <QObject>

class TfrmMain;

// The main window's engine display commands: the Media Loading check marks kept in step with the
// stored engine settings, and work offline.
class TEngineDisplay : public QObject {
    Q_OBJECT
public:
    explicit TEngineDisplay(TfrmMain* window);

private:
    TfrmMain* window_;
};
