#pragma once

#include <QElapsedTimer>
#include <QObject>

class QWidget;

namespace platform {

// When the user last pressed a key, a mouse button or the screen in a page's view. What the page
// does shortly after is done in answer to the user: for as long as the engine's own user
// activation lasts.
class UserGestureWatch : public QObject {
    Q_OBJECT
public:
    // Watches `view` and the widgets the engine draws the page in; a child of the view.
    explicit UserGestureWatch(QWidget* view);

    bool recent() const;
    // Whether the view a watch was put on had the user's gesture a moment ago.
    static bool recentIn(const QWidget* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QElapsedTimer lastGesture_;
};

}  // namespace platform
