/*
 * Turns the strip's Qt events into page changes, hints, tab drags and signals, and supplies the
 * colour helpers. Mouse moves record the hovered tab and its hint text, which appears only once Qt
 * sends a tooltip event. A left press stores its position and sets leftDown_; a later move past
 * the threshold clears that flag and runs a drag whose payload names the page by id. The drag
 * handlers compare the payload's token with dragToken_ to recognise such a drag, and otherwise
 * consider links and text. Handlers find a tab index first and convert it with PageOfTab before
 * touching a page.
 */
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QFrame>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QTimer>
#include <QToolTip>
#include <QUrl>

#include <cstdlib>

#include "tabs/page_control.h"
#include "tabs/page_control_metrics.h"

using namespace pagecontrol;

// --- Mouse, hints and keyboard -----------------------------------------------------------------

bool TCVPageControl::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // With nothing to show, ignoring the event lets Qt offer it to the parent widget, while
        // returning true keeps QWidget's own tooltip handling out.
        if (!showHints_ || currentHint_.isEmpty()) {
            HideHint();
            event->ignore();
            return true;
        }
        // Just under the tab the mouse is on, not under the mouse pointer.
        const int tab = TabAtPoint(help->pos());
        // Fallback for a point off the tabs. A tab at left 40, top 0 and height 22 gives local
        // (43, 23) instead, leaving one pixel row free below it.
        QPoint where = help->globalPos() + QPoint(2, 16);
        if (tab >= 0) {
            const QRect r = TabRect(tab);
            where = mapToGlobal(QPoint(r.left() + 3, r.top() + r.height() + 1));
        }
        ShowHintAt(where);
        return true;
    }
    return QWidget::event(event);
}

void TCVPageControl::NoteHover(const QPoint& pos) {
    hoveredTab_ = TabAtPoint(pos);
    // The text is fetched only when the tab changes, so moves within one tab leave a visible hint
    // alone. Off the tabs the text becomes empty, which makes event() show nothing.
    if (showHints_ && hoveredTab_ != hintTab_) {
        hintTab_ = hoveredTab_;
        HideHint();
        currentHint_ = hoveredTab_ >= 0 ? Hint(PageOfTab(hoveredTab_)) : QString();
    }
}

void TCVPageControl::ShowHintAt(const QPoint& globalPos) {
    if (!hintLabel_) {
        // The strip owns the label as its child, yet Qt::ToolTip makes it a window of its own, so
        // it can extend past the strip's edges.
        hintLabel_ = new QLabel(this, Qt::ToolTip | Qt::BypassGraphicsProxyWidget);
        hintLabel_->setObjectName(QStringLiteral("tabHint"));
        hintLabel_->setForegroundRole(QPalette::ToolTipText);
        hintLabel_->setBackgroundRole(QPalette::ToolTipBase);
        hintLabel_->setPalette(QToolTip::palette());
        hintLabel_->setFont(QToolTip::font());
        hintLabel_->setFrameStyle(QFrame::Box | QFrame::Plain);
        hintLabel_->setMargin(2);
        // Page titles may contain markup characters; as plain text, "<b>" is shown literally.
        hintLabel_->setTextFormat(Qt::PlainText);
        hintLabel_->setAutoFillBackground(true);
        hintTimer_ = new QTimer(this);
        hintTimer_->setSingleShot(true);
        connect(hintTimer_, &QTimer::timeout, this, &TCVPageControl::HideHint);
    }
    hintLabel_->setText(currentHint_);
    hintLabel_->adjustSize();
    hintLabel_->move(globalPos);
    hintLabel_->show();
    hintLabel_->raise();
    // Starting a running timer restarts it, so a hint shown again gets its full time.
    hintTimer_->start(kHintShowTime);
}

// Label and timer exist only after the first hint, and presses or moves can come here earlier,
// hence both checks.
void TCVPageControl::HideHint() {
    if (hintLabel_) hintLabel_->hide();
    if (hintTimer_) hintTimer_->stop();
}

void TCVPageControl::enterEvent(QEnterEvent* event) {
    mouseInside_ = true;
    emit OnMouseEnter();
    QWidget::enterEvent(event);
}

void TCVPageControl::leaveEvent(QEvent* event) {
    mouseInside_ = false;
    hoveredTab_ = -1;
    emit OnMouseLeave();
    if (showHints_ && hintTab_ != -1) {
        // Forgetting the tab makes a return to it count as a change, so NoteHover fetches the text
        // cleared here again.
        hintTab_ = -1;
        currentHint_.clear();
    }
    HideHint();
    QWidget::leaveEvent(event);
}

void TCVPageControl::mousePressEvent(QMouseEvent* event) {
    HideHint();
    const QPoint pos = event->position().toPoint();
    const int tab = TabAtPoint(pos);
    if (event->button() == Qt::LeftButton) {
        leftDown_ = true;
        pressPos_ = pos;
        if (tab >= 0) ActivateByUser(PageOfTab(tab));
    }
    emit tabPressed(tab, event->button(), event->modifiers());
    if (event->button() == Qt::MiddleButton)
        emit tabMiddleClicked(tab, event->modifiers());
    else if (event->button() == Qt::RightButton)
        emit tabRightClicked(tab, event->modifiers());
    event->accept();
}

// Qt delivers the second press of a double click here instead of to mousePressEvent, so the drag
// state is set again; a left double click therefore emits tabPressed twice and tabDoubleClicked
// once.
void TCVPageControl::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int tab = TabAtPoint(pos);
    if (event->button() == Qt::LeftButton) {
        // The press before it has normally activated the tab already.
        leftDown_ = true;
        pressPos_ = pos;
        if (tab >= 0) ActivateByUser(PageOfTab(tab));
    }
    emit tabPressed(tab, event->button(), event->modifiers());
    if (event->button() == Qt::LeftButton) emit tabDoubleClicked(tab, event->modifiers());
    event->accept();
}

void TCVPageControl::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    NoteHover(pos);
    if (leftDown_ && (event->buttons() & Qt::LeftButton) && allowTabShifting_) {
        const QPoint moved = pos - pressPos_;
        // Each axis is tested separately: were the threshold 5, a move of (4, 4) would not start a
        // drag but (5, 0) would.
        if (std::abs(moved.x()) >= kDragThreshold || std::abs(moved.y()) >= kDragThreshold) {
            // Cleared before the drag because exec() blocks and the button's release goes to the
            // drag, not to mouseReleaseEvent.
            leftDown_ = false;
            BeginTabDrag(pos);
        }
    }
    QWidget::mouseMoveEvent(event);
}

void TCVPageControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) leftDown_ = false;
    if (event->button() == Qt::RightButton) {
        const QPoint pos = event->position().toPoint();
        emit contextMenuRequested(TabAtPoint(pos), mapToGlobal(pos));
    }
    event->accept();
}

void TCVPageControl::contextMenuEvent(QContextMenuEvent* event) {
    // Mouse requests come from the right-button release; the keyboard's menu key asks for the
    // active tab's menu.
    if (event->reason() != QContextMenuEvent::Mouse) {
        const int tab = ActiveTabIndex();
        // The active page may have a hidden tab, giving index -1; without a valid rectangle the
        // event's own position is used.
        const QRect r = TabRect(tab);
        emit contextMenuRequested(tab, mapToGlobal(r.isValid() ? r.center() : event->pos()));
    }
    event->accept();
}

void TCVPageControl::keyPressEvent(QKeyEvent* event) {
    // Ctrl and Alt combinations go to QWidget, which leaves them unaccepted so that a parent can
    // handle them. Shift is not tested, so Shift+Right still moves on.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            SelectNextPage(false);
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            SelectNextPage(true);
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

// --- Dragging ---------------------------------------------------------------------------------

QMimeData* TCVPageControl::CreateTabDragData(int tabIndex) const {
    // The payload is the token, a space and the page id, such as "a1 7"; the token must contain no
    // space, since readers split there. An id still finds the right page if indexes shift during
    // the drag. The caller owns the result.
    const int page = PageOfTab(tabIndex);
    if (page < 0) return nullptr;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kTabMimeType),
                  QStringLiteral("%1 %2").arg(dragToken_).arg(pages_[page].id).toUtf8());
    return mime;
}

void TCVPageControl::BeginTabDrag(const QPoint& pos) {
    HideHint();
    const int tab = TabAtPoint(pos);
    if (tab < 0) return;
    QMimeData* mime = CreateTabDragData(tab);
    if (!mime) return;
    emit tabDragStarted(PageOfTab(tab));
    auto* drag = new QDrag(this);
    // The drag takes ownership of the mime data here.
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
}

bool TCVPageControl::IsOwnTabDrag(const QMimeData* mime) const {
    if (!mime || !mime->hasFormat(QString::fromLatin1(kTabMimeType))) return false;
    const QString payload = QString::fromUtf8(mime->data(QString::fromLatin1(kTabMimeType)));
    return payload.section(QLatin1Char(' '), 0, 0) == dragToken_;
}

bool TCVPageControl::CanTakeLink(const QMimeData* mime) const {
    // Tab payloads are excluded, so a tab with another strip's token is not taken for a link.
    return acceptLinkDrops_ && mime && !mime->hasFormat(QString::fromLatin1(kTabMimeType)) &&
           (mime->hasUrls() || mime->hasText());
}

QString TCVPageControl::DroppedText(const QMimeData* mime) const {
    QString text;
    if (mime->hasUrls() && !mime->urls().isEmpty()) {
        const QUrl url = mime->urls().constFirst();
        text = url.isLocalFile() ? url.toLocalFile() : url.toString();
    } else if (mime->hasText()) {
        text = mime->text();
    }
    return text.trimmed();
}

void TCVPageControl::dragEnterEvent(QDragEnterEvent* event) {
    if (IsOwnTabDrag(event->mimeData()) || CanTakeLink(event->mimeData())) {
        event->setDropAction(IsOwnTabDrag(event->mimeData()) ? Qt::MoveAction
                                                             : event->proposedAction());
        event->accept();
    } else {
        event->ignore();
    }
}

void TCVPageControl::dragMoveEvent(QDragMoveEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int tab = TabAtPoint(pos);
    const bool own = IsOwnTabDrag(event->mimeData());
    // Sent with -1 too, so a listener learns that the link is no longer over a tab.
    if (!own && CanTakeLink(event->mimeData())) emit linkDragOver(tab);
    if (tab >= 0 && (own || CanTakeLink(event->mimeData()))) {
        event->setDropAction(own ? Qt::MoveAction : event->proposedAction());
        // The rectangle tells Qt the answer holds across this tab, so it may send fewer move
        // events.
        event->accept(TabRect(tab));
    } else {
        event->ignore();
    }
}

void TCVPageControl::dropEvent(QDropEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int tab = TabAtPoint(pos);
    const QMimeData* mime = event->mimeData();
    if (tab < 0) {
        event->ignore();
        return;
    }
    if (IsOwnTabDrag(mime)) {
        const QString payload = QString::fromUtf8(mime->data(QString::fromLatin1(kTabMimeType)));
        bool ok = false;
        const int id = payload.section(QLatin1Char(' '), 1, 1).toInt(&ok);
        // An unreadable id, or a page removed during the drag, gives -1 and nothing moves.
        const int from = ok ? IndexOfId(id) : -1;
        // The dragged page takes the place of the page it was dropped on.
        const int to = PageOfTab(tab);
        if (from >= 0 && to >= 0 && from != to) {
            // With pages A B C D, dropping A on C moves 0 to 2 and gives B C A D. The signal
            // follows the move, so its first index is the old position.
            MovePage(from, to);
            emit pageMoved(from, to);
        }
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    if (CanTakeLink(mime)) {
        const QString text = DroppedText(mime);
        // Text that is blank after trimming falls through and the drop is refused.
        if (!text.isEmpty()) {
            event->acceptProposedAction();
            emit linkDropped(tab, text);
            return;
        }
    }
    event->ignore();
}

// --- Colours ----------------------------------------------------------------------------------

QColor SystemInactiveCaptionColor() {
    // QPalette has no role for window captions, so the highlight of inactive windows stands in.
    return QApplication::palette().color(QPalette::Inactive, QPalette::Highlight);
}

QColor SystemHighlightTextColor() {
    return QApplication::palette().color(QPalette::Active, QPalette::HighlightedText);
}

QColor SystemButtonFaceColor() {
    return QApplication::palette().color(QPalette::Button);
}

QColor SystemWindowTextColor() {
    return QApplication::palette().color(QPalette::WindowText);
}

TTabColors TabColorsForScheme(const QString& scheme, const QColor& customTab,
                              const QColor& customFont) {
    // The comparison is case-sensitive: "STD" gets the reversed colours.
    if (scheme == QLatin1String("std")) return {SystemButtonFaceColor(), SystemWindowTextColor()};
    if (scheme == QLatin1String("custom")) return {customTab, customFont};
    return {SystemInactiveCaptionColor(), SystemHighlightTextColor()};
}

QColor ColorFromColorRef(qint32 value) {
    // Working unsigned keeps the shifts free of sign bits, and the top byte is dropped: 0x0080FF10
    // gives red 16, green 255, blue 128, fully opaque.
    const quint32 v = static_cast<quint32>(value);
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

qint32 ColorRefFromColor(const QColor& color) {
    // Converting first makes colours held as HSV or CMYK yield RGB parts. Alpha is lost, and the
    // zero top byte keeps the result non-negative.
    const QColor rgb = color.toRgb();
    return static_cast<qint32>(static_cast<quint32>(rgb.red()) |
                               (static_cast<quint32>(rgb.green()) << 8) |
                               (static_cast<quint32>(rgb.blue()) << 16));
}
