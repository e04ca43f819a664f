#pragma once

#include <QObject>
#include <QString>

namespace platform {

// What a page's dialog asks.
enum class ScriptDialogKind {
    Alert,    // a message with OK
    Confirm,  // OK or Cancel
    Prompt,   // a line of text, OK or Cancel
    Unload,   // the page asks to be kept: leave (accepted) or stay
};

// A dialog a page asked for. The page waits for the answer; the program does not: the request
// stays open, belonging to its browser, until the user answers it or the page goes away.
// The engine owns the request and deletes it once it is answered or withdrawn.
class ScriptDialogRequest : public QObject {
    Q_OBJECT
public:
    ScriptDialogRequest(ScriptDialogKind kind, const QString& message, const QString& defaultText,
                        const QString& origin, bool offersSuppression, QObject* parent = nullptr)
        : QObject(parent),
          kind_(kind),
          message_(message),
          defaultText_(defaultText),
          origin_(origin),
          offersSuppression_(offersSuppression) {}

    ScriptDialogKind kind() const { return kind_; }
    QString message() const { return message_; }
    QString defaultText() const { return defaultText_; }
    // The page's origin ("http://host:port"), shown so a page cannot pass for another.
    QString origin() const { return origin_; }
    // Whether the user may stop this page's further dialogs with the answer (a page that has
    // already shown one).
    bool offersSuppression() const { return offersSuppression_; }
    bool isOpen() const { return open_; }

    // The user's answer: OK (or leave) when `accepted`, with the typed text of a prompt.
    // `suppressFurther` answers every further dialog of the page at once without showing it.
    void answer(bool accepted, const QString& text = QString(), bool suppressFurther = false) {
        if (!open_) return;
        open_ = false;
        emit answered(accepted, text, suppressFurther);
    }
    // The page went away, or was sent elsewhere, before the user answered.
    void withdraw() {
        if (!open_) return;
        open_ = false;
        emit withdrawn();
    }

signals:
    void answered(bool accepted, const QString& text, bool suppressFurther);
    void withdrawn();

private:
    ScriptDialogKind kind_;
    QString message_;
    QString defaultText_;
    QString origin_;
    bool offersSuppression_;
    bool open_ = true;
};

}  // namespace platform
