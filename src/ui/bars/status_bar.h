#pragma once

#include <QList>
#include <QStatusBar>

#include "widgets/status_panels.h"

class ImageList;

// One panel of the status bar: text panels show their text, drawn panels a picture of the zone
// list (and panels 2 and 5 a text beside it). A width of 0 hides the panel.
class TStatusPanel : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Text, Drawn };
    TStatusPanel(int index, Kind kind, const ImageList* images, QWidget* parent = nullptr);

    int Index() const { return index_; }
    Kind PanelKind() const { return kind_; }

    void SetText(const QString& text);
    QString Text() const { return text_; }
    // -1: no picture.
    void SetImageIndex(int index);
    int ImageIndex() const { return imageIndex_; }
    // The panel's width; 0 hides it. -1: the panel takes the rest of the bar.
    void SetPanelWidth(int width);
    int PanelWidth() const { return width_; }

signals:
    void doubleClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int index_;
    Kind kind_;
    const ImageList* images_;
    QString text_;
    int imageIndex_ = -1;
    int width_ = -1;
};

// The status bar `sbStatus` with its six panels: 0 text (the rest of the bar), 1 blocked popup,
// 2 secure connection, 3 privacy, 4 download progress, 5 security zone.
class TStatusBar : public QStatusBar {
    Q_OBJECT
public:
    using Panel = TStatusPanelId;
    using enum TStatusPanelId;
    static constexpr int kPanelCount = 6;
    static constexpr int kFlashMilliseconds = 1000;

    explicit TStatusBar(QWidget* parent = nullptr);
    ~TStatusBar() override;

    TStatusPanel* PanelAt(int index) const;

    void SetStatusText(int panel, const QString& text);
    QString StatusText(int panel) const;
    // Shows a hint's long part in panel 0 (after the first line break when it has one). An empty
    // hint clears panel 0 only when it shows a hint.
    void ShowHint(const QString& hint);
    // current / maximum as a percentage in panel 4; empty when either is 0 or less.
    void ShowProgress(qint64 current, qint64 maximum);
    // The zone's picture and name in panel 5; -1: neither.
    void ShowZone(int zone, const QString& zoneName);
    // The padlock and the text for the browser's secure-lock level in panel 2, or nothing.
    void ShowSecure(bool on, int lockLevel);
    // The privacy picture in panel 3, or nothing.
    void ShowPrivacy(bool on);
    // The blocked-popup picture in panel 1; switched on, it goes off again a second later.
    void FlashPopupBlocked(bool on);

signals:
    void panelDoubleClicked(int panel);
    // A double click in the zone panel (the security settings) or the privacy panel (the
    // privacy report of the active tab).
    void securitySettingsRequested();
    void privacyReportRequested();

private:
    ImageList* zones_;
    QList<TStatusPanel*> panels_;
    bool hintShown_ = false;  // panel 0 shows a hint rather than the page's status text
};

// The percentage text of panel 4 ("" when either value is 0 or less; halves round to even;
// at most 100).
QString ProgressText(qint64 current, qint64 maximum);
// [MAIN] text for a secure-lock level (1 mixed ... 6 128-bit); "" for any other level.
QString EncryptionText(int lockLevel);
