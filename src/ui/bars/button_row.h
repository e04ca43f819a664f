#pragma once

#include <QList>
#include <QWidget>

class QMenu;
class QToolButton;

// A row of tool buttons that never wraps: the buttons stand left to right at their natural
// widths, and those that do not fit are cut off at the right edge (the band's chevron lists
// them). The menu bar, the tool bar and the close bar are such rows.
class TButtonRow : public QWidget {
    Q_OBJECT
public:
    explicit TButtonRow(const QString& name, QWidget* parent = nullptr);

    // Adds a button at the right end, or at the left end with `atLeft`.
    void AddButton(QToolButton* button, bool atLeft = false);
    // Frees every button.
    void ClearButtons();
    // The buttons from the left, hidden ones included.
    QList<QToolButton*> Buttons() const { return buttons_; }
    QToolButton* FindButton(const QString& name) const;

    // All buttons the same height (0: each at its own size hint).
    void SetButtonHeight(int height);
    // Stacked: the buttons stand one above the other, each as wide as the row and an equal
    // share of its height; otherwise left to right.
    void SetStacked(bool stacked);
    bool Stacked() const { return stacked_; }

    // The larger of the visible buttons' summed widths and the last visible button's right edge.
    int IdealWidth() const;
    // The width of the first visible button (0 without one).
    int FirstButtonWidth() const;
    // Where a button stands in the row (also for one that lies beyond the row's width).
    QRect ButtonRect(const QToolButton* button) const;
    // Visible buttons whose right edge lies beyond the row's width, from the left.
    QList<QToolButton*> CutOffButtons() const;
    // Whether a button is shown whole inside the row's width.
    bool LiesWithin(const QToolButton* button) const;

    // The menu the row shows on a right click (none: no menu).
    void SetContextMenu(QMenu* menu) { contextMenu_ = menu; }
    QMenu* ContextMenu() const { return contextMenu_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A right click; `button` is the button under the mouse, or none.
    void contextRequested(QToolButton* button, const QPoint& globalPos);
    // The buttons or their sizes changed.
    void contentChanged();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Relayout();
    int RowHeight() const;

    QList<QToolButton*> buttons_;
    QList<QRect> rects_;
    QMenu* contextMenu_ = nullptr;
    int buttonHeight_ = 0;
    bool stacked_ = false;
};
