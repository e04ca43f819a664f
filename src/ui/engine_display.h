#pragma once

#include <QObject>
#include <QString>

#include "ui/window_services.h"

class QAction;
class TIEOptions;

// The main window's engine display commands: the Media Loading check marks kept in step with the
// engine's stored settings (the window's copies of them), work offline, and the Internet options
// the program offers in place of the engine's dialog. Every window re-reads the settings and
// refreshes its tabs when a change of them is announced, by this instance or another one.
class TEngineDisplay : public QObject {
    Q_OBJECT
public:
    explicit TEngineDisplay(const TFeatureContext& context);
    // The window is going: the program's tokens leave the engine's user-agent text.
    ~TEngineDisplay() override;

    // Stores the setting when it differs from what is stored, and then announces the change;
    // the window's copy becomes `on`. All but images also set their item's check mark.
    void ApplyImages(bool on);
    void ApplySounds(bool on);
    void ApplyVideos(bool on);
    void ApplyAnimations(bool on);
    // Takes the stored settings into the copies and the check marks (writes nothing).
    void ReadEngineDisplayOptions();

    // The window's copies.
    bool Images() const { return images_; }
    bool Videos() const { return videos_; }
    bool Sounds() const { return sounds_; }
    bool Animations() const { return animations_; }

    // Command handlers.
    void axLoadImagesExecute();
    void pmOptionsLoadVideosClick();
    void pmOptionsLoadSoundsClick();
    void pmOptionsLoadAnimationsClick();
    void pmWorkOfflineClick();
    void pmFilePopup();
    // Shows the engine settings dialog modally and applies what OK confirms.
    void actInternetOptionsExecute();
    // The reaction to a settings change of `section`.
    void SettingsChanged(const QString& section);

private:
    void ConnectCommands();
    QAction* FindAction(const char* name) const;
    void SetChecked(const char* name, bool on) const;
    // Stores `on` through `store` when `stored` differs and announces it; the window's `copy`
    // becomes `on`, and `item` (when given) shows it as its check mark.
    void Apply(bool on, bool (TIEOptions::*stored)() const, void (TIEOptions::*store)(bool),
               bool& copy, const char* item);

    TFeatureContext context_;
    // The window as a widget.
    QWidget* window_;
    bool images_ = true;
    bool videos_ = true;
    bool sounds_ = true;
    bool animations_ = true;
};
