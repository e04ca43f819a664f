/*
 * Draws a status bar of six panels and turns page state (progress, zone, encryption, privacy,
 * blocked popups) into their texts and images. The Show methods reduce their arguments to a text
 * or an image index, the panel stores it and repaints when it changed, and paintEvent picks the
 * layout by kind and index. The drawn panels share one image list that the bar owns. The text
 * panel serves both page text and hints, and hintShown_ records which of them was written last.
 */
#include "ui/bars/status_bar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "core/string_loader.h"
#include "ui/bars/bar_texts.h"
#include "widgets/accessibility.h"
#include "widgets/image_lists.h"

namespace {
// Design widths of panels 1 to 5 (panel 0 takes the rest).
constexpr int kDesignWidths[TStatusBar::kPanelCount] = {-1, 23, 75, 22, 50, 150};
// Leaves room for the image drawn at the left edge; the text starts here even without an image, so
// it does not shift when one appears.
constexpr int kTextOffset = 19;
// What a screen reader calls each panel (its text follows as the description).
constexpr const char* kPanelNames[TStatusBar::kPanelCount] = {
    "__StatusPanelText",    "__StatusPanelPopup",    "__StatusPanelSecure",
    "__StatusPanelPrivacy", "__StatusPanelProgress", "__StatusPanelZone"};
}  // namespace

QString ProgressText(qint64 current, qint64 maximum) {
    // An unknown or zero total gives an empty text, which also avoids dividing by zero.
    if (current <= 0 || maximum <= 0) return QString();
    // Halves go to the even neighbour.
    const double percent =
        std::nearbyint(static_cast<double>(current) / static_cast<double>(maximum) * 100.0);
    // 1 of 8 is 12.5 and shows 12%, 3 of 8 is 37.5 and shows 38%; a current value beyond the
    // maximum stays at 100%.
    const qint64 value = std::min<qint64>(static_cast<qint64>(percent), 100);
    return QString::number(value) + QStringLiteral("%");
}

QString EncryptionText(int lockLevel) {
    static const char* const kKeys[] = {"EncryptionMixed",    "EncryptionUnknown",
                                        "Encryption40Bit",    "Encryption56Bit",
                                        "EncryptionFortezza", "Encryption128Bit"};
    // Levels count from 1 and the table from 0, so level 3 reads entry 2, "Encryption40Bit"; other
    // levels give no text.
    if (lockLevel < 1 || lockLevel > 6) return QString();
    return bars::MainText(QString::fromLatin1(kKeys[lockLevel - 1]));
}

TStatusPanel::TStatusPanel(int index, Kind kind, const ImageList* images, QWidget* parent)
    : QWidget(parent), index_(index), kind_(kind), images_(images) {
    setObjectName(QStringLiteral("sbStatusPanel%1").arg(index));
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumHeight(fontMetrics().height() + 4);
    accessibility::SetAccessibleRole(this, QAccessible::StaticText);
    if (index >= 0 && index < TStatusBar::kPanelCount)
        setAccessibleName(QString::fromLatin1(kPanelNames[index]));
}

void TStatusPanel::SetText(const QString& text) {
    if (text_ == text) return;
    text_ = text;
    // Over a drawn panel the hint is the panel's text.
    if (kind_ == Kind::Drawn) setToolTip(ShortHint(text));
    setAccessibleDescription(ShortHint(text));
    update();
}

void TStatusPanel::SetImageIndex(int index) {
    if (imageIndex_ == index) return;
    imageIndex_ = index;
    update();
}

// A negative width makes the panel stretch, zero hides it, and a positive width fixes it.
void TStatusPanel::SetPanelWidth(int width) {
    width_ = width;
    if (width < 0) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(0);
        // Lifts the limits an earlier setFixedWidth would have left, so the panel can stretch
        // again.
        setMaximumWidth(QWIDGETSIZE_MAX);
        setVisible(true);
        return;
    }
    // A panel of its own width claims it from the layout; only the text panel gives way.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setFixedWidth(width);
    setVisible(width > 0);
}

void TStatusPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Centres a 16-pixel image: a height of 22 puts its top at 3.
    const int imageTop = (height() - 16) / 2;
    if (kind_ == Kind::Text) {
        // The 4 pixels are the 2-pixel margins on both sides; the max keeps the width from going
        // negative in a very narrow panel.
        const QString shown =
            fontMetrics().elidedText(text_, Qt::ElideRight, std::max(0, width() - 4));
        painter.drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, shown);
        return;
    }
    switch (index_) {
        case TStatusBar::PopupPanel:
            if (imageIndex_ >= 0)
                images_->Draw(&painter, 1, imageTop, imageIndex_);
            else
                painter.fillRect(QRect(0, 0, std::max(0, width() - 1), height()),
                                 palette().window());
            break;
        case TStatusBar::SecurePanel:
        case TStatusBar::ZonePanel:
            if (imageIndex_ >= 0) images_->Draw(&painter, 0, imageTop, imageIndex_);
            // At the design width of 75 the secure panel leaves 56 pixels for text, which is not
            // elided here.
            painter.drawText(QRect(kTextOffset, 1, std::max(0, width() - kTextOffset), height()),
                             Qt::AlignVCenter | Qt::AlignLeft, text_);
            break;
        case TStatusBar::PrivacyPanel:
            if (imageIndex_ >= 0) images_->Draw(&painter, 1, imageTop, imageIndex_);
            break;
        default:
            break;
    }
}

void TStatusPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    QWidget::mouseDoubleClickEvent(event);
    emit doubleClicked(index_);
}

TStatusBar::TStatusBar(QWidget* parent)
    : QStatusBar(parent), zones_(new ImageList(LoadImageList(ImageListId::Zones))) {
    setObjectName(QStringLiteral("sbStatus"));
    // The window manager's frame resizes the window; a grip of the bar's own would be a second,
    // nameless handle in the corner.
    setSizeGripEnabled(false);
    for (int i = 0; i < kPanelCount; ++i) {
        const bool text = i == TextPanel || i == ProgressPanel;
        auto* panel = new TStatusPanel(
            i, text ? TStatusPanel::Kind::Text : TStatusPanel::Kind::Drawn, zones_, this);
        panel->SetPanelWidth(kDesignWidths[i]);
        // Every panel reports its double click by index first; the zone and privacy panels then
        // also ask for their own dialogs.
        connect(panel, &TStatusPanel::doubleClicked, this, [this](int index) {
            emit panelDoubleClicked(index);
            if (index == ZonePanel) emit securitySettingsRequested();
            if (index == PrivacyPanel) emit privacyReportRequested();
        });
        // The text panel goes left with the stretch; permanent widgets sit at the right and are
        // not covered by temporary messages.
        if (i == TextPanel)
            addWidget(panel, 1);
        else
            addPermanentWidget(panel);
        // Appending in loop order keeps list position equal to panel index, which PanelAt relies
        // on.
        panels_.append(panel);
    }
}

// The base destructor would delete the child panels only after this body, when the image list is
// already gone, so they are deleted here first.
TStatusBar::~TStatusBar() {
    // The panels draw from the list until they go.
    qDeleteAll(panels_);
    panels_.clear();
    delete zones_;
}

TStatusPanel* TStatusBar::PanelAt(int index) const {
    return index >= 0 && index < panels_.size() ? panels_[index] : nullptr;
}

void TStatusBar::SetStatusText(int panel, const QString& text) {
    // Any direct write makes the text count as page text, which an empty hint must not erase.
    if (panel == TextPanel) hintShown_ = false;
    if (TStatusPanel* p = PanelAt(panel)) p->SetText(text);
}

QString TStatusBar::StatusText(int panel) const {
    const TStatusPanel* p = PanelAt(panel);
    return p ? p->Text() : QString();
}

void TStatusBar::ShowHint(const QString& hint) {
    const QString text = bars::StatusHint(hint);
    // No hint any more (the pointer left the item): a hint goes, the page's text stays.
    if (text.isEmpty() && !hintShown_) return;
    SetStatusText(TextPanel, text);
    // Must follow SetStatusText, which resets the flag. After a hint, the first empty hint clears
    // the panel and the flag, and a second one returns early.
    hintShown_ = !text.isEmpty();
}

void TStatusBar::ShowProgress(qint64 current, qint64 maximum) {
    SetStatusText(ProgressPanel, ProgressText(current, maximum));
}

void TStatusBar::ShowZone(int zone, const QString& zoneName) {
    TStatusPanel* panel = PanelAt(ZonePanel);
    // Zone numbers serve directly as image indices below Padlock; a higher number keeps its name
    // but gets no image, and a negative one clears both.
    panel->SetImageIndex(zone >= 0 && zone < ZoneImage::Padlock ? zone : -1);
    panel->SetText(zone < 0 ? QString() : zoneName);
}

void TStatusBar::ShowSecure(bool on, int lockLevel) {
    TStatusPanel* panel = PanelAt(SecurePanel);
    panel->SetImageIndex(on ? ZoneImage::Padlock : -1);
    // An unknown level while on shows the padlock without text.
    panel->SetText(on ? EncryptionText(lockLevel) : QString());
}

void TStatusBar::ShowPrivacy(bool on) {
    PanelAt(PrivacyPanel)->SetImageIndex(on ? ZoneImage::PrivacyWarning : -1);
}

void TStatusBar::FlashPopupBlocked(bool on) {
    PanelAt(PopupPanel)->SetImageIndex(on ? ZoneImage::PopupBlocked : -1);
    // The timer is bound to this object, so it does not fire into a destroyed bar; the call with
    // false starts no further timer.
    if (on) QTimer::singleShot(kFlashMilliseconds, this, [this] { FlashPopupBlocked(false); });
}
