#pragma once

#include <QInputDialog>

// The question for the DMS server. An answer that is no server is not taken: the question stays
// open and says why, so nothing that is not a host is ever stored or opened.
class THostDialog : public QInputDialog {
    Q_OBJECT
public:
    THostDialog(const QString& prompt, QWidget* parent);

    // Shows why the text in the box was not taken (nothing when `reason` is empty).
    void ShowProblem(const QString& reason);

    void done(int result) override;

private:
    QString prompt_;
};
