/*
 * Builds a modal form of six check boxes and carries their states in and out as one
 * TEngineSettingsValues. The caller fills it with SetValues, runs it, and reads Values once it was
 * accepted. The boxes themselves hold the state in between, and no signal of theirs is connected
 * here.
 */
#include "ui/engine_settings_dialog.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/string_loader.h"
#include "ui/bars/bar_texts.h"
#include "widgets/dialog_flags.h"

namespace {

// The parent widget owns the box while the layout places it, so boxes appear in the order of these
// calls.
QCheckBox* AddCheckBox(QWidget* parent, QLayout* layout, const char* name, const QString& text) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    layout->addWidget(box);
    return box;
}

}  // namespace

EngineSettingsDialog::EngineSettingsDialog(QWidget* parent) : QDialog(parent, kDialogWindowFlags) {
    using bars::MainText;
    setObjectName(QString::fromLatin1(kObjectName));
    // The title has to be set first, as the minimum width is measured from it: a caption 200
    // pixels wide gives 320. The font used is the one at construction; a later setFont does not
    // measure again.
    setWindowTitle(ShortHint(MainText(QStringLiteral("MenuOptionsInternetExplorerHint"))));
    // Wide enough for its caption beside the frame's buttons.
    setMinimumWidth(QFontMetrics(font()).horizontalAdvance(windowTitle()) + 120);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* media = new QGroupBox(MainText(QStringLiteral("MenuOptionsLoad")), this);
    media->setObjectName(QStringLiteral("grpMediaLoading"));
    auto* mediaLayout = new QVBoxLayout(media);
    chkLoadImages = AddCheckBox(media, mediaLayout, "chkLoadImages",
                                MainText(QStringLiteral("MenuOptionsLoadImages")));
    chkLoadVideos = AddCheckBox(media, mediaLayout, "chkLoadVideos",
                                MainText(QStringLiteral("MenuOptionsLoadVideos")));
    chkLoadSounds = AddCheckBox(media, mediaLayout, "chkLoadSounds",
                                MainText(QStringLiteral("MenuOptionsLoadSounds")));
    chkLoadAnimations = AddCheckBox(media, mediaLayout, "chkLoadAnimations",
                                    MainText(QStringLiteral("MenuOptionsLoadAnimations")));
    layout->addWidget(media);

    chkDisableScriptDebugger = AddCheckBox(this, layout, "chkDisableScriptDebugger",
                                           MainText(QStringLiteral("DisableScriptDebugger")));
    chkWorkOffline =
        AddCheckBox(this, layout, "chkWorkOffline", MainText(QStringLiteral("MenuFileOffline")));

    // Created without a parent; addLayout below hands it to the dialog's layout. The stretch takes
    // the spare width and pushes both buttons to the far end.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdOK = new QPushButton(bars::GlobalText(QStringLiteral("OK")), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(bars::GlobalText(QStringLiteral("Cancel")), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    // accept and reject become the result of exec, which the caller tests before it reads any
    // value.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void EngineSettingsDialog::SetValues(const TEngineSettingsValues& values) {
    chkLoadImages->setChecked(values.Images);
    chkLoadVideos->setChecked(values.Videos);
    chkLoadSounds->setChecked(values.Sounds);
    chkLoadAnimations->setChecked(values.Animations);
    chkDisableScriptDebugger->setChecked(values.ScriptDebuggerDisabled);
    chkWorkOffline->setChecked(values.WorkOffline);
}

// A new setting needs a field in the struct, a box in the constructor, and a line both here and in
// SetValues; without one of those lines the caller would get the default or show the wrong state.
TEngineSettingsValues EngineSettingsDialog::Values() const {
    TEngineSettingsValues values;
    values.Images = chkLoadImages->isChecked();
    values.Videos = chkLoadVideos->isChecked();
    values.Sounds = chkLoadSounds->isChecked();
    values.Animations = chkLoadAnimations->isChecked();
    values.ScriptDebuggerDisabled = chkDisableScriptDebugger->isChecked();
    values.WorkOffline = chkWorkOffline->isChecked();
    return values;
}
