#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <type_traits>

namespace testsupport {

// How long WhenModal waits for its dialog, and whether the answer must close it.
struct ModalWait {
    // The dialog must be up within this time.
    int showMs = 5000;
    // When above 0, the dialog must have closed this long after the answer ran.
    int closeMs = 0;
};

// Runs `answer` on the first visible modal dialog of type T. A dialog that never shows, or one
// that stays open after the answer when `wait.closeMs` asks for it to close, fails the test and
// is closed so that a modal loop cannot hang the test program.
template <typename T>
void WhenModal(std::function<void(T*)> answer, ModalWait wait = {}) {
    auto* poll = new QTimer(qApp);
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, elapsed, answer, wait] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            poll->stop();
            poll->deleteLater();
            QPointer<T> guard(dialog);
            answer(dialog);
            if (wait.closeMs > 0 && guard && guard->isVisible()) {
                QTimer::singleShot(wait.closeMs, guard.data(), [guard] {
                    if (!guard || !guard->isVisible()) return;
                    ADD_FAILURE() << "the dialog " << T::staticMetaObject.className()
                                  << " stayed open after its answer";
                    if constexpr (std::is_base_of_v<QDialog, T>)
                        guard->reject();
                    else
                        guard->close();
                });
            }
        } else if (elapsed->elapsed() > wait.showMs) {
            poll->stop();
            poll->deleteLater();
            QWidget* other = QApplication::activeModalWidget();
            ADD_FAILURE() << "the dialog " << T::staticMetaObject.className()
                          << " was not shown; modal: "
                          << (other ? other->metaObject()->className() : "none");
            if (other) other->close();
        }
    });
    poll->start(10);
}

}  // namespace testsupport
