/*
 * Asks for a server name and stays open until the answer passes the host check or the user
 * cancels; a refused answer gets its reason shown under the original prompt.
 */
#include "ui/host_dialog.h"

#include "core/address_check.h"
#include "core/string_loader.h"

#include <QLabel>
#include <QLineEdit>

THostDialog::THostDialog(const QString& prompt, QWidget* parent)
    : QInputDialog(parent), prompt_(prompt) {
    setLabelText(prompt_);
}

void THostDialog::ShowProblem(const QString& reason) {
    if (reason.isEmpty()) {
        setLabelText(prompt_);
        return;
    }
    const QString answer = textValue().trimmed();
    setLabelText(prompt_ + QStringLiteral("\n\n") +
                 Text("MAIN", "HostRefused").arg(answer.left(80), reason));
    // The reason is a sentence or two: it wraps rather than widen the question.
    if (auto* label = findChild<QLabel*>()) label->setWordWrap(true);
    adjustSize();
}

// Accepting and rejecting both end in done, so the check belongs here. Returning without the base
// call keeps the dialog open; cancelling skips the check.
void THostDialog::done(int result) {
    if (result == QDialog::Accepted) {
        const QString problem = addresscheck::HostProblem(textValue());
        if (!problem.isEmpty()) {
            ShowProblem(problem);
            // The answer stays for mending.
            if (auto* edit = findChild<QLineEdit*>()) {
                edit->setFocus();
                edit->selectAll();
            }
            return;
        }
    }
    QInputDialog::done(result);
}
