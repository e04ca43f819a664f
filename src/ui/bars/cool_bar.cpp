/*
 * Arranges bands in rows and, inside each band, places the caption, the control and the chevron.
 * Wishes travel up and sizes travel down: a band emits sizeChanged from its setters or when its
 * control asks for a layout, and the bar answers with its own Relayout, which reads the bands'
 * ideal and minimum widths and sets their geometry. A band that gets a new size then places its
 * contents again in resizeEvent, where its chevron appears or goes. The bar also fixes its own
 * height to the rows, and laying_ stops the resize this causes from starting a second layout
 * inside the first.
 */
#include "ui/bars/cool_bar.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>

#include <algorithm>

namespace {
constexpr int kGripperWidth = 8;
constexpr int kChevronWidth = 14;
constexpr int kCaptionGap = 4;
}  // namespace

TCoolBand::TCoolBand(const QString& name, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    caption_ = new QLabel(this);
    caption_->setObjectName(name + QStringLiteral("Caption"));
    caption_->hide();
    chevron_ = new QToolButton(this);
    chevron_->setObjectName(name + QStringLiteral("Chevron"));
    chevron_->setText(QStringLiteral("\u00bb"));
    chevron_->setAccessibleName(QStringLiteral("__BandChevronName"));
    chevron_->setAutoRaise(true);
    chevron_->setFocusPolicy(Qt::NoFocus);
    chevron_->hide();
    connect(chevron_, &QToolButton::clicked, this, [this] {
        // Screen coordinates, so a receiver can place a popup without knowing the band.
        emit chevronPressed(QRect(chevron_->mapToGlobal(QPoint(0, 0)), chevron_->size()));
    });
}

// A null control empties the band, and Relayout then hides the chevron. A replaced control loses
// only the event filter; it stays a child of the band, so hiding or deleting it is up to the
// caller.
void TCoolBand::SetControl(QWidget* control) {
    if (control_) control_->removeEventFilter(this);
    control_ = control;
    if (control) {
        control->setParent(this);
        control->installEventFilter(this);
        control->show();
    }
    Relayout();
    updateGeometry();
    emit sizeChanged();
}

void TCoolBand::SetCaption(const QString& caption) {
    caption_->setText(caption);
    // The label's hidden state doubles as the mark for "no caption": LeadWidth, sizeHint and
    // Relayout test it rather than the text.
    caption_->setVisible(!caption.isEmpty());
    Relayout();
    updateGeometry();
    emit sizeChanged();
}

QString TCoolBand::Caption() const {
    return caption_->text();
}

void TCoolBand::SetBreak(bool on) {
    if (break_ == on) return;
    break_ = on;
    // Nothing inside the band moves; the signal makes the bar group its rows again.
    emit sizeChanged();
}

void TCoolBand::SetGripperVisible(bool visible) {
    if (gripper_ == visible) return;
    gripper_ = visible;
    Relayout();
    updateGeometry();
    // The gripper is painted, not a child widget, and the band may keep its size, so a repaint has
    // to be asked for.
    update();
    emit sizeChanged();
}

// A negative width goes back to following the control. The band's contents need no new layout
// here, since the chevron depends on the control's own hint and not on this value.
void TCoolBand::SetIdealWidth(int width) {
    idealWidth_ = width;
    updateGeometry();
    emit sizeChanged();
}

void TCoolBand::SetMinWidth(int width) {
    minWidth_ = width;
    updateGeometry();
    emit sizeChanged();
}

// The space before the control: with the gripper and a caption 40 wide it is 8 + 40 + 4 = 52.
// Relayout adds up the same parts for the control's left edge, so change both together.
int TCoolBand::LeadWidth() const {
    int lead = gripper_ ? kGripperWidth : 0;
    if (!caption_->isHidden()) lead += caption_->sizeHint().width() + kCaptionGap;
    return lead;
}

int TCoolBand::ControlIdealWidth() const {
    return control_ ? control_->sizeHint().width() : 0;
}

int TCoolBand::IdealWidth() const {
    return idealWidth_ >= 0 ? idealWidth_ : LeadWidth() + ControlIdealWidth();
}

int TCoolBand::MinWidth() const {
    if (minWidth_ >= 0) return minWidth_;
    return LeadWidth() + (control_ ? control_->minimumSizeHint().width() : 0);
}

bool TCoolBand::ChevronVisible() const {
    return !chevron_->isHidden();
}

QSize TCoolBand::sizeHint() const {
    int height = control_ ? control_->sizeHint().height() : 0;
    height = std::max(height, caption_->isHidden() ? 0 : caption_->sizeHint().height());
    // At least 4 pixels, so a band with neither control nor caption does not collapse to nothing.
    return QSize(IdealWidth(), std::max(height, 4));
}

QSize TCoolBand::minimumSizeHint() const {
    return QSize(MinWidth(), sizeHint().height());
}

void TCoolBand::Relayout() {
    const int lead = gripper_ ? kGripperWidth : 0;
    int x = lead;
    if (!caption_->isHidden()) {
        const QSize hint = caption_->sizeHint();
        caption_->setGeometry(x, (height() - hint.height()) / 2, hint.width(), hint.height());
        x += hint.width() + kCaptionGap;
    }
    if (!control_) {
        chevron_->hide();
        return;
    }
    // The chevron appears only when the control would be cut.
    const int room = width() - x;
    // The second test matters when the room is negative: a control that wants no width then shows
    // no chevron.
    const bool cut = ControlIdealWidth() > room && ControlIdealWidth() > 0;
    // With a gripper and no caption, a band 200 wide has room for 192. A control that wants 250 is
    // cut to 178 and ends at 186, where the chevron's 14 pixels begin. The lower bound of 0 covers
    // a band narrower than its lead and chevron.
    const int controlWidth = std::max(0, cut ? room - kChevronWidth : room);
    control_->setGeometry(x, 0, controlWidth, height());
    chevron_->setVisible(cut);
    if (cut) chevron_->setGeometry(width() - kChevronWidth, 0, kChevronWidth, height());
}

void TCoolBand::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Relayout();
}

void TCoolBand::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!gripper_) return;
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    option.rect = QRect(1, 2, kGripperWidth - 2, height() - 4);
    // Tells the style that the handle belongs to a horizontal bar.
    option.state |= QStyle::State_Horizontal;
    style()->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &option, &painter, this);
}

// A control receives LayoutRequest when something inside it, such as a button of a TButtonRow,
// wants another size. The filter runs before the control handles the event, so the control's size
// hint must not depend on its own layout being done; TButtonRow adds up its buttons' current
// hints.
bool TCoolBand::eventFilter(QObject* watched, QEvent* event) {
    if (watched == control_ && event->type() == QEvent::LayoutRequest) {
        Relayout();
        updateGeometry();
        emit sizeChanged();
    }
    return QWidget::eventFilter(watched, event);
}

TCoolBar::TCoolBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cbCoolbar"));
}

TCoolBand* TCoolBar::AddBand(const QString& name) {
    auto* band = new TCoolBand(name, this);
    // Showing or hiding a band emits no sizeChanged, so the bar watches for these events itself.
    band->installEventFilter(this);
    bands_.append(band);
    connect(band, &TCoolBand::chevronPressed, this, [this, band](const QRect& rect) {
        // The index is worked out at the moment of the press and is valid only until a band is
        // shown or hidden.
        emit chevronClicked(static_cast<int>(VisibleBands().indexOf(band)), rect);
    });
    connect(band, &TCoolBand::sizeChanged, this, &TCoolBar::Relayout);
    Relayout();
    return band;
}

TCoolBand* TCoolBar::FindBand(const QString& name) const {
    for (TCoolBand* band : bands_)
        if (band->objectName() == name) return band;
    return nullptr;
}

QList<TCoolBand*> TCoolBar::VisibleBands() const {
    QList<TCoolBand*> visible;
    for (TCoolBand* band : bands_)
        if (!band->isHidden()) visible.append(band);
    return visible;
}

void TCoolBar::Relayout() {
    if (laying_) return;
    laying_ = true;
    // Group the visible bands into rows.
    QList<QList<TCoolBand*>> rows;
    for (TCoolBand* band : VisibleBands()) {
        // The first visible band opens a row whatever its own break says, so rows.last() below has
        // a row to return.
        if (rows.isEmpty() || band->Break()) rows.append(QList<TCoolBand*>());
        rows.last().append(band);
    }
    const int available = std::max(0, width());
    int y = 0;
    for (const QList<TCoolBand*>& row : rows) {
        int rowHeight = 0;
        QList<int> widths;
        int total = 0;
        for (TCoolBand* band : row) {
            rowHeight = std::max(rowHeight, band->sizeHint().height());
            // Starting no lower than the minimum keeps the amount a band can give from being
            // negative.
            const int w = std::max(band->IdealWidth(), band->MinWidth());
            widths.append(w);
            total += w;
        }
        // Too wide: the bands give way from the last one back, down to their minimum widths.
        for (qsizetype i = row.size() - 1; i >= 0 && total > available; --i) {
            // Bands wanting 200 and 180 with minimums of 100 and 120 in a bar of 300 are 80 too
            // wide: the last gives 60 and stops at 120, the first gives the other 20 and gets 180.
            const int give = std::min(total - available, widths[i] - row[i]->MinWidth());
            if (give > 0) {
                widths[i] -= give;
                total -= give;
            }
        }
        // Still too wide (a window narrower than the bands' minimums): the bands are cut
        // further, so their chevrons show what is missing.
        for (qsizetype i = row.size() - 1; i >= 0 && total > available; --i) {
            // The same bands in a bar of 150 come here at 100 and 120, still 70 too wide, and the
            // last one shrinks to 50.
            const int give = std::min(total - available, widths[i]);
            widths[i] -= give;
            total -= give;
        }
        // Room left: the last band takes it.
        if (total < available && !widths.isEmpty()) widths.last() += available - total;
        int x = 0;
        for (qsizetype i = 0; i < row.size(); ++i) {
            row[i]->setGeometry(x, y, widths[i], rowHeight);
            x += widths[i];
        }
        y += rowHeight;
    }
    const bool changed = y != barHeight_;
    barHeight_ = y;
    setFixedHeight(std::max(y, 0));
    // Cleared before the signal goes out, so a receiver that changes a band gets a real layout and
    // not the early return.
    laying_ = false;
    updateGeometry();
    if (changed) emit barResized();
}

// The width is that of the widest single band, not of the widest row, since bands sharing a row
// can be squeezed.
QSize TCoolBar::sizeHint() const {
    int width = 0;
    for (TCoolBand* band : VisibleBands()) width = std::max(width, band->IdealWidth());
    return QSize(width, barHeight_);
}

QSize TCoolBar::minimumSizeHint() const {
    return QSize(0, barHeight_);
}

void TCoolBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Relayout();
}

bool TCoolBar::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) &&
        bands_.contains(qobject_cast<TCoolBand*>(watched))) {
        Relayout();
    }
    return QWidget::eventFilter(watched, event);
}
