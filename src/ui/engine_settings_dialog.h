#pragma once

// The engine's settings the program offers in place of the engine's own options dialog: the
// four Media Loading switches, the script debugger and work offline. The dialog only shows and
// collects the values; its caller applies them after OK.

#include <QDialog>

class QCheckBox;
class QPushButton;

struct TEngineSettingsValues {
    bool Images = true;
    bool Videos = true;
    bool Sounds = true;
    bool Animations = true;
    bool ScriptDebuggerDisabled = false;
    bool WorkOffline = false;
    bool operator==(const TEngineSettingsValues&) const = default;
};

class EngineSettingsDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kObjectName = "dlgEngineSettings";

    explicit EngineSettingsDialog(QWidget* parent = nullptr);

    void SetValues(const TEngineSettingsValues& values);
    TEngineSettingsValues Values() const;

    QCheckBox* chkLoadImages = nullptr;
    QCheckBox* chkLoadVideos = nullptr;
    QCheckBox* chkLoadSounds = nullptr;
    QCheckBox* chkLoadAnimations = nullptr;
    QCheckBox* chkDisableScriptDebugger = nullptr;
    QCheckBox* chkWorkOffline = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
};
