#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

// One band of the cool bar: a gripper (shown while the bars are unlocked), an optional caption,
// the band's control, and a chevron button that appears when the control does not fit.
class TCoolBand : public QWidget {
    Q_OBJECT
public:
    TCoolBand(const QString& name, QWidget* parent = nullptr);

    QString Name() const { return objectName(); }

    void SetControl(QWidget* control);
    QWidget* Control() const { return control_; }

    void SetCaption(const QString& caption);
    QString Caption() const;

    // Starts a new row of the cool bar (the first visible band always does).
    void SetBreak(bool on);
    bool Break() const { return break_; }

    void SetGripperVisible(bool visible);
    bool GripperVisible() const { return gripper_; }

    // Widths of the whole band (gripper and caption included). Unless set, they follow the
    // control's size hints.
    void SetIdealWidth(int width);
    void SetMinWidth(int width);
    int IdealWidth() const;
    int MinWidth() const;

    // Whether the chevron is showing (the control is narrower than it would like to be).
    bool ChevronVisible() const;
    QToolButton* ChevronButton() const { return chevron_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The chevron was pressed; `rect` is its place on the screen.
    void chevronPressed(const QRect& rect);
    void sizeChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Relayout();
    int LeadWidth() const;
    int ControlIdealWidth() const;

    QPointer<QWidget> control_;
    QLabel* caption_ = nullptr;
    QToolButton* chevron_ = nullptr;
    bool break_ = true;
    bool gripper_ = true;
    int idealWidth_ = -1;
    int minWidth_ = -1;
};

// The cool bar: bands in a fixed order, laid out in rows. Bands are found by name.
class TCoolBar : public QWidget {
    Q_OBJECT
public:
    explicit TCoolBar(QWidget* parent = nullptr);

    TCoolBand* AddBand(const QString& name);
    QList<TCoolBand*> Bands() const { return bands_; }
    // The band with exactly that name, or none.
    TCoolBand* FindBand(const QString& name) const;
    // Visible bands in order.
    QList<TCoolBand*> VisibleBands() const;

    // Lays the bands out again and fixes the bar's height to its rows.
    void Relayout();
    // The height of all rows (0 without a visible band).
    int TotalBarHeight() const { return barHeight_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A band's chevron was pressed: the band's index among the visible bands and the
    // chevron's place on the screen.
    void chevronClicked(int visibleIndex, const QRect& rect);
    // The bar's height changed.
    void barResized();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<TCoolBand*> bands_;
    int barHeight_ = 0;
    bool laying_ = false;
};
