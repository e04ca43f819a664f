#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

class QMessageBox;
class QWidget;

// Shows the script errors of pages: one non-modal box at a time, and no new box sooner than a
// minimum gap after the last, so a page that fails in a loop cannot bury the user in boxes.
// Scripts keep running either way.
class ScriptErrorReporter {
public:
    static constexpr qint64 kDefaultGapMs = 3000;

    explicit ScriptErrorReporter(qint64 minimumGapMs = kDefaultGapMs) : gapMs_(minimumGapMs) {}
    ~ScriptErrorReporter();
    ScriptErrorReporter(const ScriptErrorReporter&) = delete;
    ScriptErrorReporter& operator=(const ScriptErrorReporter&) = delete;

    // True when a box was shown for this error.
    bool Report(QWidget* parent, const QString& message, int line, const QString& source);
    // The box on screen, if any.
    QMessageBox* Box() const;

    // The reporter the browsers use; another can be installed (nullptr restores the built-in).
    static ScriptErrorReporter& Shared();
    static void SetShared(ScriptErrorReporter* reporter);

private:
    qint64 gapMs_;
    QElapsedTimer lastShown_;
    QPointer<QMessageBox> box_;
};
