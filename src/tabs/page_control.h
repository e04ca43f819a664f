#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

class QLabel;
class QMimeData;
class QTimer;

// The tab strip of the main window: a row, or several rows, of tabs drawn by the program itself
// (pale yellow active tab, inactive tabs in a colour of choice, the page's image with a mark for
// content not seen yet, a bold active caption, vertical text on the left or right), a hint with the
// page's full title just under the hovered tab, and reordering by dragging.
//
// The strip holds only the tabs; the pages they stand for live elsewhere (each tab carries a
// guarded pointer to its page object). A page index counts every page; a tab index counts only
// pages whose tab is visible, so hidden pages (tabs opened for a page's new window and not yet
// shown) make the two differ. Every page also has an id that stays the same while it lives.
class TCVPageControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool AllowTabShifting READ AllowTabShifting WRITE SetAllowTabShifting)
    Q_PROPERTY(bool BoldActiveTab READ BoldActiveTab WRITE SetBoldActiveTab)
    Q_PROPERTY(QColor InactiveTabColor READ InactiveTabColor WRITE SetInactiveTabColor)
    Q_PROPERTY(QColor InactiveFontColor READ InactiveFontColor WRITE SetInactiveFontColor)
    Q_PROPERTY(bool MultiLine READ MultiLine WRITE SetMultiLine)
    Q_PROPERTY(bool ShowHints READ ShowHints WRITE SetShowHints)
    Q_PROPERTY(bool ShowFavIcons READ ShowFavIcons WRITE SetShowFavIcons)
    Q_PROPERTY(bool AcceptLinkDrops READ AcceptLinkDrops WRITE SetAcceptLinkDrops)

public:
    enum class TabPosition { Top, Bottom, Left, Right };

    // Picture of the tab image list drawn over a page's image while its content is unseen.
    static constexpr int kUnseenMarkImage = 8;
    // Mime type of a tab being dragged within a strip.
    static constexpr const char* kTabMimeType = "application/x-brisklet-tab";

    explicit TCVPageControl(QWidget* parent = nullptr);
    ~TCVPageControl() override;

    // --- Pages -----------------------------------------------------------------------------
    int PageCount() const { return static_cast<int>(pages_.size()); }
    // Inserts a page at `pageIndex` (-1 or beyond the end: at the end) and returns the page index
    // it got (PageId gives its id). The new page does not become active by itself.
    int InsertPage(int pageIndex, const QString& caption = QString(), bool tabVisible = true,
                   QObject* data = nullptr);
    // Removes a page. When it was the active page, the next visible page to its right becomes
    // active, else the previous visible one, else none.
    void RemovePage(int pageIndex);
    // Moves the page at `from` so that it ends up at page index `to`.
    void MovePage(int from, int to);

    int PageId(int pageIndex) const;
    int IndexOfId(int id) const;  // -1 when no page has the id
    int IndexOfData(const QObject* data) const;

    QString Caption(int pageIndex) const;
    // Stores the caption, then trims it (and widens the active caption, see RefreshTabCaption).
    void SetCaption(int pageIndex, const QString& caption);
    int ImageIndex(int pageIndex) const;
    void SetImageIndex(int pageIndex, int imageIndex);
    // Non-zero while the page holds content not yet on screen.
    int Tag(int pageIndex) const;
    void SetTag(int pageIndex, int tag);
    QString Hint(int pageIndex) const;
    void SetHint(int pageIndex, const QString& hint);
    bool TabVisible(int pageIndex) const;
    void SetTabVisible(int pageIndex, bool visible);
    QObject* PageData(int pageIndex) const;
    void SetPageData(int pageIndex, QObject* data);

    // The active page may be a page whose tab is hidden (a pending tab kept in front).
    int ActivePageIndex() const;
    void SetActivePageIndex(int pageIndex);
    int ActiveTabIndex() const { return TabIndexOfPage(ActivePageIndex()); }
    // Activates the next (or previous) page with a visible tab, wrapping at the ends; reported
    // like a user's choice.
    void SelectNextPage(bool forward);

    // --- Tabs ------------------------------------------------------------------------------
    int TabCount() const;
    int TabIndexOfPage(int pageIndex) const;  // -1 for a hidden or unknown page
    // The first page, searching from page index = tab index upward, whose tab index is the given
    // one; -1 when the tab index is beyond the pages.
    int PageOfTab(int tabIndex) const;
    int TabAtPoint(const QPoint& clientPoint) const;
    QRect TabRect(int tabIndex) const;
    int RowCount() const;  // rows (or columns, for tabs on the left or right)

    // Trims the page's caption and, for the active page, widens it with PadActiveCaption; stores
    // it only when it changed.
    void RefreshTabCaption(int pageIndex);
    // With BoldActiveTab on, RefreshTabCaption for every page, so only the active caption keeps
    // its added spaces.
    void RefreshTabCaptions();
    // Appends spaces until the text in the normal font is about as wide as in bold: tabs are
    // sized with the normal font, so this makes room for the bold active caption.
    QString PadActiveCaption(const QString& text) const;
    // A caption as shown: "&&" stands for one "&", a lone "&" is not shown; trimmed.
    static QString DisplayText(const QString& caption);

    // --- Appearance --------------------------------------------------------------------------
    QList<QPixmap> Images() const { return images_; }
    void SetImages(const QList<QPixmap>& images);
    TabPosition Position() const { return position_; }
    void SetPosition(TabPosition position);
    bool MultiLine() const { return multiLine_; }
    void SetMultiLine(bool on);
    bool AllowTabShifting() const { return allowTabShifting_; }
    void SetAllowTabShifting(bool on) { allowTabShifting_ = on; }
    bool BoldActiveTab() const { return boldActiveTab_; }
    void SetBoldActiveTab(bool on);
    QColor InactiveTabColor() const { return inactiveTabColor_; }
    void SetInactiveTabColor(const QColor& color);
    QColor InactiveFontColor() const { return inactiveFontColor_; }
    void SetInactiveFontColor(const QColor& color);
    bool ShowHints() const { return showHints_; }
    void SetShowHints(bool on);
    bool ShowFavIcons() const { return showFavIcons_; }
    void SetShowFavIcons(bool on);
    bool AcceptLinkDrops() const { return acceptLinkDrops_; }
    void SetAcceptLinkDrops(bool on) { acceptLinkDrops_ = on; }

    // The font captions are drawn in: the strip's font, bold for the active tab when
    // BoldActiveTab is on, "Tahoma" turned on its side for tabs on the left or right.
    QFont TabFont(bool active) const;

    // --- Hints -------------------------------------------------------------------------------
    int HoveredTabIndex() const { return hoveredTab_; }
    int HintTabIndex() const { return hintTab_; }
    // The strip's current hint: the full title of the hovered page, empty when none.
    QString CurrentHint() const { return currentHint_; }
    // The window that shows the hint (created on first use; nullptr before).
    QLabel* HintWindow() const { return hintLabel_; }

    // The data a drag of the tab at `tabIndex` carries; nullptr when there is no such tab.
    QMimeData* CreateTabDragData(int tabIndex) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

signals:
    void OnMouseEnter();
    void OnMouseLeave();
    // The active page changed, by the user or by the program.
    void activePageChanged(int pageIndex);
    // The user chose another page (a click, the keyboard, SelectNextPage).
    void pageSelectedByUser(int pageIndex);
    // Every mouse press on the strip, with the tab under it (-1 none); after the strip's own
    // handling of the press (a left press has already activated the tab).
    void tabPressed(int tabIndex, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void tabMiddleClicked(int tabIndex, Qt::KeyboardModifiers modifiers);
    void tabRightClicked(int tabIndex, Qt::KeyboardModifiers modifiers);
    void tabDoubleClicked(int tabIndex, Qt::KeyboardModifiers modifiers);
    // A right-button release (or the keyboard's menu key) asks for the tab menu.
    void contextMenuRequested(int tabIndex, const QPoint& globalPos);
    // A drag of a tab started (pageIndex is the dragged page).
    void tabDragStarted(int pageIndex);
    // A dragged tab was dropped on another tab and its page moved.
    void pageMoved(int from, int to);
    // A link, text or file dragged over the strip is over this tab (-1 none).
    void linkDragOver(int tabIndex);
    // A link, text or file (a local path) was dropped on a tab.
    void linkDropped(int tabIndex, const QString& text);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Page {
        int id = 0;
        QString caption;
        int imageIndex = -1;
        int tag = 0;
        QString hint;
        bool visible = true;
        QPointer<QObject> data;
    };
    struct Layout {
        bool valid = false;
        QSize area;          // the size laid out for
        QSize size;          // the size needed
        QList<QRect> rects;  // by tab index
        QList<int> pageOfTab;
        int lines = 0;
    };

    bool ValidPage(int pageIndex) const {
        return pageIndex >= 0 && pageIndex < static_cast<int>(pages_.size());
    }
    bool Vertical() const {
        return position_ == TabPosition::Left || position_ == TabPosition::Right;
    }
    bool HasImage(const Page& page) const;
    QSize ImageSize() const;
    int ActiveTextShift() const;
    int TextRoom(const QString& caption, bool active) const;
    QSize ExtentForText(const Page& page, int textWidth) const;
    QSize TabExtent(const Page& page, bool active) const;
    QSize BreakExtent(const Page& page) const;
    Layout ComputeLayout(const QSize& area) const;
    const Layout& CurrentLayout() const;
    void Relayout();
    void DrawTab(QPainter& painter, int tabIndex, bool active) const;
    void NoteHover(const QPoint& pos);
    void ShowHintAt(const QPoint& globalPos);
    void HideHint();
    void BeginTabDrag(const QPoint& pos);
    bool IsOwnTabDrag(const QMimeData* mime) const;
    QString DroppedText(const QMimeData* mime) const;
    bool CanTakeLink(const QMimeData* mime) const;
    void ActivateByUser(int pageIndex);
    void NotifyAccessibility(int eventType, int tabIndex = -1);

    friend class TCVPageControlAccessible;
    friend class TCVPageTabAccessible;
    // Accessible interfaces of the tabs, by page id; freed with their page.
    mutable QHash<int, unsigned> accessibleTabs_;
    void ForgetAccessibleTab(int id);

    QList<Page> pages_;
    int nextId_ = 1;
    int activeId_ = 0;  // 0: no active page
    QList<QPixmap> images_;
    TabPosition position_ = TabPosition::Top;
    bool multiLine_ = true;
    bool allowTabShifting_ = false;
    bool boldActiveTab_ = false;
    QColor inactiveTabColor_;
    QColor inactiveFontColor_;
    bool showHints_ = true;
    bool showFavIcons_ = true;
    bool acceptLinkDrops_ = false;

    bool mouseInside_ = false;
    int hoveredTab_ = -1;
    int hintTab_ = -1;
    QString currentHint_;
    QLabel* hintLabel_ = nullptr;
    QTimer* hintTimer_ = nullptr;

    bool leftDown_ = false;
    QPoint pressPos_;
    QString dragToken_;

    mutable Layout layout_;
};

// System colours the tab colour schemes are made of.
QColor SystemInactiveCaptionColor();
QColor SystemHighlightTextColor();
QColor SystemButtonFaceColor();
QColor SystemWindowTextColor();

// The inactive tab colours for a stored TabColorScheme: "std" standard (button face, window
// text), "custom" the custom colours, anything else reversed (highlighted text on the inactive
// caption colour).
struct TTabColors {
    QColor tab;
    QColor font;
};
TTabColors TabColorsForScheme(const QString& scheme, const QColor& customTab,
                              const QColor& customFont);

// Colours are stored as integers with red in the low byte (0x00BBGGRR).
QColor ColorFromColorRef(qint32 value);
qint32 ColorRefFromColor(const QColor& color);
