/*
 * Keeps a list of tool buttons and places them side by side, or one above the other when stacked.
 * Two parallel lists hold the state: the buttons in screen order and the rectangle Relayout last
 * gave each one, which the position queries read. New buttons, setters, layout requests and events
 * caught by the filter lead to Relayout and then to updateGeometry, which announces the new size
 * hints to the parent. contentChanged follows when the buttons or their own sizes change, but not
 * after a new fixed height, a switch of stacking or a resize.
 */
#include "ui/bars/button_row.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QMenu>
#include <QToolButton>

#include <algorithm>

TButtonRow::TButtonRow(const QString& name, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

// The row owns the button from here on, and ClearButtons deletes it. Add a button only once: the
// list makes no check for duplicates.
void TButtonRow::AddButton(QToolButton* button, bool atLeft) {
    button->setParent(this);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->installEventFilter(this);
    // Screen readers list the buttons in the order of the row's children: keep it the order
    // on screen.
    if (atLeft && !buttons_.isEmpty()) button->stackUnder(buttons_.first());
    if (atLeft)
        buttons_.prepend(button);
    else
        buttons_.append(button);
    // setParent hides a widget, so the button must be shown again before Relayout, which gives
    // hidden buttons no place.
    button->show();
    Relayout();
    updateGeometry();
    emit contentChanged();
}

void TButtonRow::ClearButtons() {
    // Both lists are emptied before the first delete, so an event set off by a deletion finds no
    // dying button in them.
    const QList<QToolButton*> old = buttons_;
    buttons_.clear();
    rects_.clear();
    for (QToolButton* button : old) delete button;
    updateGeometry();
    emit contentChanged();
}

QToolButton* TButtonRow::FindButton(const QString& name) const {
    for (QToolButton* button : buttons_)
        if (button->objectName() == name) return button;
    return nullptr;
}

void TButtonRow::SetButtonHeight(int height) {
    buttonHeight_ = height;
    Relayout();
    updateGeometry();
}

// Without a fixed height the tallest size hint counts for the whole row, hidden buttons included:
// hints of 22, 24 and 22 give 24, and an empty row gives 0.
int TButtonRow::RowHeight() const {
    if (buttonHeight_ > 0) return buttonHeight_;
    int height = 0;
    for (const QToolButton* button : buttons_)
        height = std::max(height, button->sizeHint().height());
    return height;
}

void TButtonRow::SetStacked(bool stacked) {
    if (stacked_ == stacked) return;
    stacked_ = stacked;
    Relayout();
    updateGeometry();
}

// Appends one rectangle per button, a null one for a hidden button, because ButtonRect and
// IdealWidth use the same index in both lists.
void TButtonRow::Relayout() {
    rects_.clear();
    if (stacked_) {
        const auto shown = std::count_if(buttons_.cbegin(), buttons_.cend(),
                                         [](const QToolButton* b) { return !b->isHidden(); });
        // Whole pixels only: a height of 50 for three shown buttons gives 16 each and leaves 2 at
        // the bottom. With none shown the test avoids a division by zero.
        const int share = shown > 0 ? height() / static_cast<int>(shown) : 0;
        int y = 0;
        for (QToolButton* button : buttons_) {
            if (button->isHidden()) {
                rects_.append(QRect());
                continue;
            }
            const QRect rect(0, y, width(), share);
            rects_.append(rect);
            button->setGeometry(rect);
            y += share;
        }
        return;
    }
    const int height = RowHeight();
    int x = 0;
    for (QToolButton* button : buttons_) {
        if (button->isHidden()) {
            rects_.append(QRect());
            continue;
        }
        // x runs on past the row's width. Widths of 30, 40 and 30 end at 30, 70 and 100, so in a
        // row 80 wide CutOffButtons lists the third.
        const QRect rect(x, 0, button->sizeHint().width(), height);
        rects_.append(rect);
        button->setGeometry(rect);
        x += rect.width();
    }
}

int TButtonRow::IdealWidth() const {
    int sum = 0;
    int right = 0;
    for (int i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i]->isHidden()) continue;
        // rects_ can be shorter than buttons_ while AddButton has not yet reached its Relayout.
        const QRect rect = i < rects_.size() ? rects_[i] : QRect();
        sum += buttons_[i]->sizeHint().width();
        right = rect.isNull() ? right : rect.x() + rect.width();
    }
    return std::max(sum, right);
}

int TButtonRow::FirstButtonWidth() const {
    for (const QToolButton* button : buttons_)
        if (!button->isHidden()) return button->sizeHint().width();
    return 0;
}

QRect TButtonRow::ButtonRect(const QToolButton* button) const {
    const qsizetype i = buttons_.indexOf(const_cast<QToolButton*>(button));
    return i >= 0 && i < rects_.size() ? rects_[i] : QRect();
}

bool TButtonRow::LiesWithin(const QToolButton* button) const {
    if (button->isHidden()) return false;
    const QRect rect = ButtonRect(button);
    // A right edge exactly at the row's width still fits. The sum is used because QRect::right()
    // is one pixel less.
    return !rect.isNull() && rect.x() + rect.width() <= width();
}

QList<QToolButton*> TButtonRow::CutOffButtons() const {
    QList<QToolButton*> cut;
    for (QToolButton* button : buttons_) {
        if (button->isHidden()) continue;
        const QRect rect = ButtonRect(button);
        if (rect.x() + rect.width() > width()) cut.append(button);
    }
    return cut;
}

QSize TButtonRow::sizeHint() const {
    return QSize(IdealWidth(), RowHeight());
}

// Zero width lets a band squeeze the row below its buttons' widths.
QSize TButtonRow::minimumSizeHint() const {
    return QSize(0, RowHeight());
}

bool TButtonRow::event(QEvent* event) {
    // A button whose size hint changed (new text, font or icon) asks its parent for a layout.
    if (event->type() == QEvent::LayoutRequest) {
        Relayout();
        updateGeometry();
        emit contentChanged();
    }
    return QWidget::event(event);
}

void TButtonRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Relayout();
}

bool TButtonRow::eventFilter(QObject* watched, QEvent* event) {
    // A button shown, hidden or resized moves the buttons after it.
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent ||
        event->type() == QEvent::FontChange) {
        if (buttons_.contains(qobject_cast<QToolButton*>(watched))) {
            Relayout();
            updateGeometry();
            emit contentChanged();
        }
    }
    if (event->type() == QEvent::ContextMenu) {
        auto* button = qobject_cast<QToolButton*>(watched);
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        emit contextRequested(button, menuEvent->globalPos());
        // Handled here, or the event could travel on to the row and be reported a second time
        // without its button.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TButtonRow::contextMenuEvent(QContextMenuEvent* event) {
    emit contextRequested(nullptr, event->globalPos());
}
