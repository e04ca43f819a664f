#include "browser/script_error_reporter.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "browser/browser_texts.h"
#include "core/page_text.h"

namespace {
ScriptErrorReporter* g_installed = nullptr;
// What of a page's error the box shows at most.
constexpr int kMessageChars = 1000;
constexpr int kMessageLines = 15;
constexpr int kSourceChars = 200;
}  // namespace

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
        box_->setTextFormat(Qt::PlainText);
    }
    box_->setWindowTitle(browsertexts::MainText(QStringLiteral("ScriptErrorCaption"),
                                                QStringLiteral("Script Error")));
    box_->setText(browsertexts::MainText(
        QStringLiteral("ScriptErrorText"),
        QStringLiteral("An error has occurred in the script on this page.")));
    // The page wrote the message and names the source: shown as the characters they are. The
    // box's label would take markup for rich text and load every picture it names.
    const QString where = pagetext::Line(source, kSourceChars) + QStringLiteral(":%1").arg(line);
    box_->setInformativeText(pagetext::AsRichText(
        pagetext::Message(message, kMessageChars, kMessageLines) + QLatin1Char('\n') + where));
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
