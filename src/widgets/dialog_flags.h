#pragma once

#include <Qt>

// The window flags of every dialog of the program: a caption with the system menu and a close
// button, and neither minimise, maximise nor context help. Spelled out in full, so that window
// managers are told exactly which functions the window has (a dialog that names no button would
// be offered all of them).
inline constexpr Qt::WindowFlags kDialogWindowFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowCloseButtonHint;
