#pragma once

#include <QDialog>
#include <QLayout>
#include <QLineEdit>

#include "widgets/dialog_flags.h"

// A prompt of one question (a name, an address): its frame offers closing only, and the window
// keeps the size of its content, so window managers draw neither a resize handle nor a maximise
// button for it. Its text box is wide enough for an address. Call once its texts are set.
inline void MakeSimplePrompt(QDialog* prompt) {
    prompt->setWindowFlags(kDialogWindowFlags);
    for (QLineEdit* edit : prompt->findChildren<QLineEdit*>())
        edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * 48);
    if (QLayout* layout = prompt->layout()) layout->setSizeConstraint(QLayout::SetFixedSize);
}
