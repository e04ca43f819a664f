#include "browser/script_error_reporter.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "browser/browser_texts.h"

namespace {
ScriptErrorReporter* g_installed = nullptr;
}

ScriptErrorReporter::~ScriptErrorReporter() {
    // The built-in reporter outlives the application; widgets cannot be deleted after it.
    if (box_ && QCoreApplication::instance()) delete box_.data();
}

bool ScriptErrorReporter::Report(QWidget* parent, const QString& message, int line,
                                 const QString& source) {
    if (box_ && box_->isVisible()) return false;
    if (lastShown_.isValid() && lastShown_.elapsed() < gapMs_) return false;
    lastShown_.start();
    if (!box_) {
        box_ = new QMessageBox(parent ? parent->window() : nullptr);
        box_->setObjectName(QStringLiteral("ScriptErrorBox"));
        box_->setAttribute(Qt::WA_DeleteOnClose);
        box_->setIcon(QMessageBox::Warning);
        box_->setWindowModality(Qt::NonModal);
        box_->setStandardButtons(QMessageBox::Ok);
    }
    box_->setWindowTitle(browsertexts::MainText(QStringLiteral("ScriptErrorCaption"),
                                                QStringLiteral("Script Error")));
    box_->setText(browsertexts::MainText(
        QStringLiteral("ScriptErrorText"),
        QStringLiteral("An error has occurred in the script on this page.")));
    box_->setInformativeText(QStringLiteral("%1\n%2:%3").arg(message, source).arg(line));
    box_->show();
    return true;
}

QMessageBox* ScriptErrorReporter::Box() const {
    return box_ && box_->isVisible() ? box_ : nullptr;
}

ScriptErrorReporter& ScriptErrorReporter::Shared() {
    static ScriptErrorReporter builtIn;
    return g_installed ? *g_installed : builtIn;
}

void ScriptErrorReporter::SetShared(ScriptErrorReporter* reporter) {
    g_installed = reporter;
}
