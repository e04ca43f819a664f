/*
 * Keeps the pages of a tab strip, works out where their tabs lie and presents them to assistive
 * technology. Pages sit in one ordered list, hidden ones included: a page index counts them all, a
 * tab index just the visible ones, and a page's id stays with it when either index shifts. The
 * active page is remembered by id. Changes that can affect sizes end in Relayout, which renews the
 * cached geometry that hit testing and tab rectangles read. Activation brings captions and layout
 * up to date before it signals.
 */
#include "tabs/page_control.h"
#include "tabs/page_control_metrics.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QWindow>

#include <algorithm>

using namespace pagecontrol;

namespace {

// The test is a code of at most U+0020, so a no-break space at either end stays. Text of nothing
// but blanks brings begin up to end and gives an empty string.
QString TrimmedLikeCaption(const QString& text) {
    // Captions lose every leading and trailing blank or control character.
    int begin = 0;
    int end = text.size();
    while (begin < end && text.at(begin).unicode() <= ' ') ++begin;
    while (end > begin && text.at(end - 1).unicode() <= ' ') --end;
    return text.mid(begin, end - begin);
}

// Display text before trimming: "&&" is one "&", a lone "&" disappears.
QString UnescapeAmpersands(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (int i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption.at(i + 1) == QLatin1Char('&')) {
                out += QLatin1Char('&');
                // Steps over the second half of the pair so that it is not read again as a lone
                // ampersand: "&&&" gives one "&", and the third is dropped.
                ++i;
            }
            continue;
        }
        out += caption.at(i);
    }
    return out;
}

void InstallAccessibleFactory();

}  // namespace

// ---------------------------------------------------------------------------------------------
// Accessibility: the strip is a page tab list whose children are its visible tabs.

class TCVPageTabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Holds the page's id rather than an index, so a client that keeps this object goes on naming
    // the same tab after other pages are moved, hidden or removed.
    TCVPageTabAccessible(TCVPageControl* strip, int id) : strip_(strip), id_(id) {}

    // Goes from id to page index to tab index. A removed page fails the first step and a hidden
    // one the second; both end in -1.
    int Index() const {
        if (!strip_) return -1;
        return strip_->TabIndexOfPage(strip_->IndexOfId(id_));
    }
    int Id() const { return id_; }

    bool isValid() const override { return strip_ && Index() >= 0; }
    // A tab is no QObject. The strip's indexOfChild also relies on this null.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return strip_ ? strip_->window()->windowHandle() : nullptr; }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation) const override {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return strip_ ? QAccessible::queryAccessibleInterface(strip_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        const int page = strip_ ? strip_->IndexOfId(id_) : -1;
        if (page < 0) return QString();
        switch (t) {
            case QAccessible::Name:
                // The stored caption may hold doubled ampersands and the active tab's added
                // spaces; the name read out has neither.
                return TCVPageControl::DisplayText(strip_->Caption(page));
            case QAccessible::Description:
                return strip_->Hint(page);
            default:
                return QString();
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        const int index = Index();
        if (index < 0) return QRect();
        const QRect local = strip_->TabRect(index);
        // Accessibility wants screen coordinates, while TabRect answers in the strip's own.
        return QRect(strip_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override {
        QAccessible::State s;
        const int index = Index();
        if (index < 0) {
            s.invisible = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        const bool active = strip_->ActiveTabIndex() == index;
        s.selected = active;
        s.focused = active && strip_->hasFocus();
        s.invisible = !strip_->isVisible();
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // ActivateByUser rather than SetActivePageIndex, so that pageSelectedByUser is emitted
        // too. The validity check turns away a page whose tab is hidden.
        if (name == pressAction() && isValid()) strip_->ActivateByUser(strip_->IndexOfId(id_));
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // A client may hold the interface longer than the strip lives, so the pointer is tested before
    // use.
    QPointer<TCVPageControl> strip_;
    int id_;
};

// Tab interfaces are made on demand in child and registered with QAccessible, which then owns
// them; the strip's accessibleTabs_ maps page ids to the registration numbers. The strip ends the
// registrations itself, in ForgetAccessibleTab and in its destructor.
class TCVPageControlAccessible : public QAccessibleWidget {
public:
    explicit TCVPageControlAccessible(TCVPageControl* strip)
        : QAccessibleWidget(strip, QAccessible::PageTabList) {}

    TCVPageControl* Strip() const { return static_cast<TCVPageControl*>(widget()); }

    int childCount() const override { return Strip()->TabCount(); }

    QAccessibleInterface* child(int index) const override {
        TCVPageControl* strip = Strip();
        const int page = strip->PageOfTab(index);
        if (page < 0 || strip->TabIndexOfPage(page) != index) return nullptr;
        const int id = strip->PageId(page);
        auto found = strip->accessibleTabs_.constFind(id);
        if (found != strip->accessibleTabs_.constEnd()) {
            // When the registry no longer knows the number, a new interface is made below and its
            // number replaces the old entry.
            if (QAccessibleInterface* iface = QAccessible::accessibleInterface(found.value()))
                return iface;
        }
        auto* iface = new TCVPageTabAccessible(strip, id);
        strip->accessibleTabs_.insert(id, QAccessible::registerAccessibleInterface(iface));
        return iface;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child || child->role() != QAccessible::PageTab || child->object()) return -1;
        const auto* tab = static_cast<const TCVPageTabAccessible*>(child);
        auto found = Strip()->accessibleTabs_.constFind(tab->Id());
        // A matching id is not enough: the interface registered for it in this strip must be this
        // very child.
        if (found == Strip()->accessibleTabs_.constEnd() ||
            QAccessible::accessibleInterface(found.value()) != child)
            return -1;
        return tab->Index();
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = Strip()->mapFromGlobal(QPoint(x, y));
        const int tab = Strip()->TabAtPoint(local);
        return tab >= 0 ? child(tab) : nullptr;
    }

    QAccessibleInterface* focusChild() const override {
        if (!Strip()->hasFocus()) return nullptr;
        const int tab = Strip()->ActiveTabIndex();
        return tab >= 0 ? child(tab) : nullptr;
    }
};

namespace {

QAccessibleInterface* StripAccessibleFactory(const QString& key, QObject* object) {
    // Qt asks its factories by class name, and null lets it go on to the next one.
    if (key == QLatin1String("TCVPageControl") && object && object->isWidgetType())
        return new TCVPageControlAccessible(static_cast<TCVPageControl*>(object));
    return nullptr;
}

void InstallAccessibleFactory() {
    // The factory is registered for the whole process, however many strips are created. Widgets
    // are created on the GUI thread, so a plain flag will do.
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(StripAccessibleFactory);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TCVPageControl::TCVPageControl(QWidget* parent) : QWidget(parent) {
    InstallAccessibleFactory();
    inactiveTabColor_ = SystemInactiveCaptionColor();
    inactiveFontColor_ = SystemHighlightTextColor();
    setMouseTracking(true);
    setAcceptDrops(true);
    setFocusPolicy(Qt::TabFocus);
    // Qt no longer erases the background, so painting must cover the whole strip.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Lets the parent layout ask heightForWidth, because a narrower strip may need more rows.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Identifies drags that started in this strip (and nowhere else).
    dragToken_ = QStringLiteral("%1:%2")
                     .arg(QCoreApplication::applicationPid())
                     .arg(reinterpret_cast<quintptr>(this), 0, 16);
}

TCVPageControl::~TCVPageControl() {
    // Works on a copy with the member already emptied, so a lookup during the deletions cannot
    // find a number that has been released.
    const auto ids = accessibleTabs_;
    accessibleTabs_.clear();
    for (unsigned id : ids) QAccessible::deleteAccessibleInterface(id);
}

void TCVPageControl::ForgetAccessibleTab(int id) {
    auto found = accessibleTabs_.find(id);
    if (found == accessibleTabs_.end()) return;
    // Read before the erase, which makes the iterator invalid.
    const unsigned accessibleId = found.value();
    accessibleTabs_.erase(found);
    QAccessible::deleteAccessibleInterface(accessibleId);
}

void TCVPageControl::NotifyAccessibility(int eventType, int tabIndex) {
    if (!QAccessible::isActive()) return;
    QAccessibleEvent event(this, static_cast<QAccessible::Event>(eventType));
    // The child number is a tab index, the same count that child and indexOfChild use. With -1 the
    // event concerns the strip itself.
    if (tabIndex >= 0) event.setChild(tabIndex);
    QAccessible::updateAccessibility(&event);
}

// --- Pages ------------------------------------------------------------------------------------

int TCVPageControl::InsertPage(int pageIndex, const QString& caption, bool tabVisible,
                               QObject* data) {
    Page page;
    // Ids rise and are not handed back on removal. 0 stands for no page, both in PageId and in
    // activeId_.
    page.id = nextId_++;
    page.visible = tabVisible;
    page.data = data;
    // Out of range means append: with three pages, -1 and 7 both become 3.
    if (pageIndex < 0 || pageIndex > PageCount()) pageIndex = PageCount();
    pages_.insert(pageIndex, page);
    SetCaption(pageIndex, caption);
    // Needed in addition to SetCaption, which leaves the layout alone when the caption equals the
    // new page's initial one, although a tab was added.
    Relayout();
    if (tabVisible) NotifyAccessibility(QAccessible::ObjectReorder);
    return pageIndex;
}

void TCVPageControl::RemovePage(int pageIndex) {
    if (!ValidPage(pageIndex)) return;
    const int id = pages_[pageIndex].id;
    const bool wasVisible = pages_[pageIndex].visible;
    int newActive = -1;
    const bool wasActive = id == activeId_;
    if (wasActive) {
        // The nearest visible page to the right takes over, else the nearest to the left. With
        // pages 0 to 3, page 1 removed and page 2 hidden, the loop stops at 3 and gives 2, the
        // place page 3 has after the removal.
        for (int i = pageIndex + 1; i < PageCount() && newActive < 0; ++i) {
            if (pages_[i].visible) newActive = i - 1;  // index after the removal
        }
        for (int i = pageIndex - 1; i >= 0 && newActive < 0; --i) {
            if (pages_[i].visible) newActive = i;
        }
    }
    pages_.removeAt(pageIndex);
    ForgetAccessibleTab(id);
    // A hint is withdrawn whichever page goes, since the tabs behind that page change their index.
    if (hintTab_ >= 0) {
        hintTab_ = -1;
        currentHint_.clear();
        HideHint();
    }
    Relayout();
    if (wasVisible) NotifyAccessibility(QAccessible::ObjectReorder);
    if (wasActive) {
        activeId_ = 0;
        if (newActive >= 0) {
            SetActivePageIndex(newActive);
        } else {
            // Reached even when hidden pages remain, as they are not chosen as successors.
            emit activePageChanged(-1);
        }
    }
}

void TCVPageControl::MovePage(int from, int to) {
    if (!ValidPage(from) || !ValidPage(to) || from == to) return;
    // The target is the index after the move. Activation goes by id, so the same page stays active
    // and activePageChanged is not emitted.
    pages_.move(from, to);
    Relayout();
    NotifyAccessibility(QAccessible::ObjectReorder);
}

int TCVPageControl::PageId(int pageIndex) const {
    return ValidPage(pageIndex) ? pages_[pageIndex].id : 0;
}

int TCVPageControl::IndexOfId(int id) const {
    for (int i = 0; i < PageCount(); ++i) {
        if (pages_[i].id == id) return i;
    }
    return -1;
}

int TCVPageControl::IndexOfData(const QObject* data) const {
    // Without this, null would match the first page that has no data object.
    if (!data) return -1;
    for (int i = 0; i < PageCount(); ++i) {
        if (pages_[i].data == data) return i;
    }
    return -1;
}

QString TCVPageControl::Caption(int pageIndex) const {
    return ValidPage(pageIndex) ? pages_[pageIndex].caption : QString();
}

void TCVPageControl::SetCaption(int pageIndex, const QString& caption) {
    if (!ValidPage(pageIndex)) return;
    // The active page's stored caption may carry added spaces, so setting the same plain text
    // again can count as a change; RefreshTabCaption then trims and pads it anew.
    if (pages_[pageIndex].caption != caption) {
        pages_[pageIndex].caption = caption;
        Relayout();
    }
    RefreshTabCaption(pageIndex);
}

int TCVPageControl::ImageIndex(int pageIndex) const {
    return ValidPage(pageIndex) ? pages_[pageIndex].imageIndex : -1;
}

void TCVPageControl::SetImageIndex(int pageIndex, int imageIndex) {
    if (!ValidPage(pageIndex) || pages_[pageIndex].imageIndex == imageIndex) return;
    const bool hadImage = HasImage(pages_[pageIndex]);
    pages_[pageIndex].imageIndex = imageIndex;
    // Room depends on whether a tab has an image, not on which one, because ImageSize is common to
    // the whole strip. Swapping one picture for another therefore needs only a repaint.
    if (hadImage != HasImage(pages_[pageIndex]))
        Relayout();
    else
        update();
}

int TCVPageControl::Tag(int pageIndex) const {
    return ValidPage(pageIndex) ? pages_[pageIndex].tag : 0;
}

void TCVPageControl::SetTag(int pageIndex, int tag) {
    if (!ValidPage(pageIndex) || pages_[pageIndex].tag == tag) return;
    pages_[pageIndex].tag = tag;
    update();
}

QString TCVPageControl::Hint(int pageIndex) const {
    return ValidPage(pageIndex) ? pages_[pageIndex].hint : QString();
}

void TCVPageControl::SetHint(int pageIndex, const QString& hint) {
    if (ValidPage(pageIndex)) pages_[pageIndex].hint = hint;
}

bool TCVPageControl::TabVisible(int pageIndex) const {
    return ValidPage(pageIndex) && pages_[pageIndex].visible;
}

void TCVPageControl::SetTabVisible(int pageIndex, bool visible) {
    if (!ValidPage(pageIndex) || pages_[pageIndex].visible == visible) return;
    pages_[pageIndex].visible = visible;
    // The interface goes with the tab, and child makes a new one if the tab is shown again. Hiding
    // does not touch activeId_, so a hidden page can remain the active one.
    if (!visible) ForgetAccessibleTab(pages_[pageIndex].id);
    Relayout();
    NotifyAccessibility(QAccessible::ObjectReorder);
}

QObject* TCVPageControl::PageData(int pageIndex) const {
    return ValidPage(pageIndex) ? pages_[pageIndex].data.data() : nullptr;
}

void TCVPageControl::SetPageData(int pageIndex, QObject* data) {
    if (ValidPage(pageIndex)) pages_[pageIndex].data = data;
}

int TCVPageControl::ActivePageIndex() const {
    return activeId_ ? IndexOfId(activeId_) : -1;
}

void TCVPageControl::SetActivePageIndex(int pageIndex) {
    if (!ValidPage(pageIndex)) return;
    const int id = pages_[pageIndex].id;
    if (id == activeId_) return;
    activeId_ = id;
    // activeId_ must be set by now, as it decides which caption is padded. The same pass takes the
    // added spaces from the page that was active before.
    RefreshTabCaptions();
    Relayout();  // the active tab is as wide as its bold caption
    const int tab = TabIndexOfPage(pageIndex);
    // A page with a hidden tab may be activated too; it has no accessible child to report.
    if (tab >= 0) {
        NotifyAccessibility(QAccessible::Selection, tab);
        if (hasFocus()) NotifyAccessibility(QAccessible::Focus, tab);
    }
    // Comes last, so that slots find captions and layout already matching the new active page.
    emit activePageChanged(pageIndex);
}

void TCVPageControl::ActivateByUser(int pageIndex) {
    if (!ValidPage(pageIndex) || pages_[pageIndex].id == activeId_) return;
    SetActivePageIndex(pageIndex);
    // Follows activePageChanged, and is left out when the page was already active.
    emit pageSelectedByUser(pageIndex);
}

void TCVPageControl::SelectNextPage(bool forward) {
    const int count = PageCount();
    if (count == 0) return;
    const int start = ActivePageIndex();
    int index = start;
    // Adding count - 1 steps back without a negative remainder: from page 0 of 4, (0 + 3) % 4 is
    // 3. With no active page the walk begins at the first or last page. Hidden pages are passed
    // over, and if no other page is visible nothing happens.
    for (int step = 0; step < count; ++step) {
        if (index < 0)
            index = forward ? 0 : count - 1;
        else
            index = (index + (forward ? 1 : count - 1)) % count;
        if (index != start && pages_[index].visible) {
            ActivateByUser(index);
            return;
        }
    }
}

// --- Tabs -------------------------------------------------------------------------------------

int TCVPageControl::TabCount() const {
    return static_cast<int>(
        std::count_if(pages_.cbegin(), pages_.cend(), [](const Page& p) { return p.visible; }));
}

int TCVPageControl::TabIndexOfPage(int pageIndex) const {
    if (!ValidPage(pageIndex) || !pages_[pageIndex].visible) return -1;
    int tab = 0;
    for (int i = 0; i < pageIndex; ++i) {
        if (pages_[i].visible) ++tab;
    }
    return tab;
}

int TCVPageControl::PageOfTab(int tabIndex) const {
    if (tabIndex < 0) return -1;
    // A page index is never lower than its tab index, so the search can start there. With page 0
    // hidden, tab 1 is found at page 2. Hidden pages answer -1 and cannot match.
    for (int i = tabIndex; i < PageCount(); ++i) {
        if (TabIndexOfPage(i) == tabIndex) return i;
    }
    return -1;
}

int TCVPageControl::TabAtPoint(const QPoint& clientPoint) const {
    const Layout& layout = CurrentLayout();
    // Rectangles are stored in tab order, so the position in the list is the tab index.
    for (int i = 0; i < layout.rects.size(); ++i) {
        if (layout.rects[i].contains(clientPoint)) return i;
    }
    return -1;
}

QRect TCVPageControl::TabRect(int tabIndex) const {
    const Layout& layout = CurrentLayout();
    return tabIndex >= 0 && tabIndex < layout.rects.size() ? layout.rects[tabIndex] : QRect();
}

int TCVPageControl::RowCount() const {
    return CurrentLayout().lines;
}

void TCVPageControl::RefreshTabCaption(int pageIndex) {
    if (!ValidPage(pageIndex)) return;
    // Starting from the trimmed text removes spaces added while the page was active, and keeps
    // repeated calls from piling up more.
    QString caption = TrimmedLikeCaption(pages_[pageIndex].caption);
    if (pages_[pageIndex].id == activeId_) caption = PadActiveCaption(caption);
    if (caption != pages_[pageIndex].caption) {
        pages_[pageIndex].caption = caption;
        Relayout();
        const int tab = TabIndexOfPage(pageIndex);
        if (tab >= 0) NotifyAccessibility(QAccessible::NameChanged, tab);
    }
}

void TCVPageControl::RefreshTabCaptions() {
    if (!boldActiveTab_) return;
    for (int i = 0; i < PageCount(); ++i) RefreshTabCaption(i);
}

QString TCVPageControl::PadActiveCaption(const QString& text) const {
    QString result = TrimmedLikeCaption(text);
    // Measured as it is drawn; a doubled ampersand would otherwise count twice.
    const QString shown = UnescapeAmpersands(result);
    QFont normal = font();
    normal.setBold(false);
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics normalMetrics(normal);
    const int boldWidth = QFontMetrics(bold).horizontalAdvance(shown);
    const int spaceWidth = normalMetrics.horizontalAdvance(QLatin1Char(' '));
    // A space without width would keep the loop below from ending.
    if (spaceWidth <= 0) return result;
    int normalWidth = normalMetrics.horizontalAdvance(shown);
    const int extra = font().family() == QLatin1String("MS Sans Serif") ? 4 : 0;
    // Adds spaces until the normal-weight text is less than one space short of the bold width, or
    // past it by the extra. With widths of 50 normal, 60 bold and 3 for a space, and no extra, the
    // limit is 57 and three spaces bring the text to 59.
    while (normalWidth < boldWidth - spaceWidth + extra) {
        result += QLatin1Char(' ');
        normalWidth += spaceWidth;
    }
    return result;
}

QString TCVPageControl::DisplayText(const QString& caption) {
    // Trimming comes second because dropping a lone ampersand can bare a blank: "Find &" becomes
    // "Find " and then "Find".
    return TrimmedLikeCaption(UnescapeAmpersands(caption));
}

// --- Appearance -------------------------------------------------------------------------------

void TCVPageControl::SetImages(const QList<QPixmap>& images) {
    images_ = images;
    Relayout();
}

void TCVPageControl::SetPosition(TabPosition position) {
    if (position_ == position) return;
    position_ = position;
    QSizePolicy policy = Vertical() ? QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred)
                                    : QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A horizontal strip gets its height from its width through the rows; a vertical one has a
    // fixed width and no such relation.
    policy.setHeightForWidth(!Vertical());
    setSizePolicy(policy);
    Relayout();
}

void TCVPageControl::SetMultiLine(bool on) {
    if (multiLine_ == on) return;
    multiLine_ = on;
    Relayout();
}

void TCVPageControl::SetBoldActiveTab(bool on) {
    if (boldActiveTab_ == on) return;
    boldActiveTab_ = on;
    RefreshTabCaptions();
    Relayout();
}

void TCVPageControl::SetInactiveTabColor(const QColor& color) {
    if (inactiveTabColor_ == color) return;
    inactiveTabColor_ = color;
    update();
}

void TCVPageControl::SetInactiveFontColor(const QColor& color) {
    if (inactiveFontColor_ == color) return;
    inactiveFontColor_ = color;
    update();
}

void TCVPageControl::SetShowHints(bool on) {
    showHints_ = on;
    if (!on) HideHint();
}

void TCVPageControl::SetShowFavIcons(bool on) {
    if (showFavIcons_ == on) return;
    showFavIcons_ = on;
    update();
}

QFont TCVPageControl::TabFont(bool active) const {
    QFont f = font();
    f.setBold(active && boldActiveTab_);
    if (Vertical()) f.setFamily(QStringLiteral("Tahoma"));
    return f;
}

// --- Layout -----------------------------------------------------------------------------------

bool TCVPageControl::HasImage(const Page& page) const {
    // An index beyond the list counts as no image, so no room is set aside until SetImages brings
    // a picture for it.
    return page.imageIndex >= 0 && page.imageIndex < images_.size();
}

QSize TCVPageControl::ImageSize() const {
    // The first picture that is not null sets the size for all tabs, in logical pixels, so a
    // high-density picture takes no extra room.
    for (const QPixmap& image : images_) {
        if (!image.isNull()) return image.deviceIndependentSize().toSize();
    }
    return QSize(16, 16);
}

int TCVPageControl::ActiveTextShift() const {
    // The active tab's caption starts further in (its image offset on top or at the bottom, the
    // larger shift of turned text on the left or right).
    return Vertical() ? 4 : 2;
}

int TCVPageControl::TextRoom(const QString& caption, bool active) const {
    // Tabs are sized with the normal font (the active caption's added spaces make room for its
    // bold text); the room is never less than the caption needs as it is drawn.
    const int stored = QFontMetrics(TabFont(false)).horizontalAdvance(UnescapeAmpersands(caption));
    if (!active) return stored;
    const int drawn = QFontMetrics(TabFont(true)).horizontalAdvance(DisplayText(caption));
    // If the padded caption measures 59 in the normal font and the bold text 60, a shift of 2
    // makes the room 62.
    return std::max(stored, drawn + ActiveTextShift());
}

QSize TCVPageControl::ExtentForText(const Page& page, int textWidth) const {
    const QFontMetrics metrics(TabFont(false));
    const QSize image = ImageSize();
    const int imageRoom = HasImage(page) ? image.width() + kTextGap : 0;
    if (Vertical()) {
        // The text is turned, so the font's height adds to the tab's width and the text's length
        // sets its height.
        const int width = kTextGap + imageRoom + metrics.height() + kTrailGap;
        const int height = std::max(textWidth + kVerticalTextRoom, image.height() + 2 * kTextGap);
        return QSize(width, height);
    }
    // The image height counts even for a tab without an image, which keeps tabs equally high: a 15
    // pixel font and a 16 pixel image give 22.
    const int height = std::max(metrics.height(), image.height()) + 6;
    return QSize(kTextGap + imageRoom + textWidth + kTrailGap, height);
}

QSize TCVPageControl::TabExtent(const Page& page, bool active) const {
    return ExtentForText(page, TextRoom(page.caption, active));
}

QSize TCVPageControl::BreakExtent(const Page& page) const {
    // The most room the tab takes in any state: inactive, or active with its added spaces and
    // bold caption. Rows are broken with this, so which tab is active never moves a tab to
    // another row.
    const QString trimmed = TrimmedLikeCaption(page.caption);
    // Measured from the trimmed caption, so spaces already stored for the active tab do not
    // influence the result.
    const int room = std::max({TextRoom(trimmed, false), TextRoom(trimmed, true),
                               TextRoom(PadActiveCaption(trimmed), true)});
    return ExtentForText(page, room);
}

TCVPageControl::Layout TCVPageControl::ComputeLayout(const QSize& area) const {
    Layout layout;
    layout.valid = true;
    layout.area = area;
    const bool vertical = Vertical();
    // Every tab of a row (column) has the same thickness.
    int thickness = 0;
    QList<int> lengths;
    QList<int> breakLengths;
    for (int i = 0; i < PageCount(); ++i) {
        if (!pages_[i].visible) continue;
        // Two measures per tab: the present extent places the rectangle, the largest one decides
        // where rows break and how thick they are.
        const QSize extent = TabExtent(pages_[i], pages_[i].id == activeId_);
        const QSize most = BreakExtent(pages_[i]);
        lengths.append(vertical ? extent.height() : extent.width());
        breakLengths.append(vertical ? most.height() : most.width());
        layout.pageOfTab.append(i);
        thickness = std::max(thickness, vertical ? most.width() : most.height());
    }
    // With no visible tab the strip keeps the thickness of one line instead of shrinking to its
    // margins.
    if (thickness == 0) {
        const QFontMetrics metrics(TabFont(false));
        thickness = vertical ? metrics.height() + kTextGap + kTrailGap
                             : std::max(metrics.height(), ImageSize().height()) + 6;
    }
    const int room = (vertical ? area.height() : area.width()) - 2 * kMargin;
    int line = 0;
    int along = 0;       // where the next tab starts
    int breakAlong = 0;  // the row's length were every tab at its widest
    for (qsizetype i = 0; i < lengths.size(); ++i) {
        // With room for 300 and tabs of at most 120 each, two make 240 and the third would make
        // 360, so it opens the next line. The test for breakAlong lets a tab wider than the room
        // stand alone in a line instead of leaving an empty one before it.
        if (multiLine_ && breakAlong > 0 && breakAlong + breakLengths[i] > room) {
            ++line;
            along = 0;
            breakAlong = 0;
        }
        const int across = kMargin + line * thickness;
        const QRect rect = vertical ? QRect(across, kMargin + along, thickness, lengths[i])
                                    : QRect(kMargin + along, across, lengths[i], thickness);
        layout.rects.append(rect);
        along += lengths[i];
        breakAlong += breakLengths[i];
    }
    layout.lines = lengths.isEmpty() ? 1 : line + 1;
    const int depth = 2 * kMargin + layout.lines * thickness;
    // Only the depth is computed; the other dimension is passed through from the area.
    layout.size = vertical ? QSize(depth, area.height()) : QSize(area.width(), depth);
    return layout;
}

const TCVPageControl::Layout& TCVPageControl::CurrentLayout() const {
    // A hidden widget gets its resize event only when shown, so the size is checked here too.
    if (!layout_.valid || layout_.area != size()) layout_ = ComputeLayout(size());
    // This refers to the cache itself, so finish reading it before anything that may call
    // Relayout.
    return layout_;
}

void TCVPageControl::Relayout() {
    // The old figures are taken before the cache is dropped. They show whether the parent layout
    // has to be asked again through updateGeometry or a repaint is enough.
    const int oldLines = layout_.valid ? layout_.lines : -1;
    const QSize oldSize = layout_.valid ? layout_.size : QSize();
    layout_.valid = false;
    const Layout& layout = CurrentLayout();
    if (layout.lines != oldLines || layout.size != oldSize) updateGeometry();
    update();
}

QSize TCVPageControl::sizeHint() const {
    if (Vertical()) {
        const int height = std::max(this->height(), 100);
        return ComputeLayout(QSize(0, height)).size;
    }
    int width = 0;
    for (const Page& page : pages_) {
        if (page.visible) width += TabExtent(page, page.id == activeId_).width();
    }
    width = std::max(width + 2 * kMargin, 100);
    // The width is that of all tabs in one row, but the height is worked out for the width the
    // strip has now, where the tabs may need several rows.
    return QSize(width, heightForWidth(this->width() > 0 ? this->width() : width));
}

QSize TCVPageControl::minimumSizeHint() const {
    // The area is large enough for the tabs to fit in one line, so this yields the depth of a
    // single line. Along the strip the minimum is 0, which lets it be squeezed.
    const Layout one = ComputeLayout(QSize(QWIDGETSIZE_MAX / 2, QWIDGETSIZE_MAX / 2));
    return Vertical() ? QSize(one.size.width(), 0) : QSize(0, one.size.height());
}

bool TCVPageControl::hasHeightForWidth() const {
    return !Vertical();
}

int TCVPageControl::heightForWidth(int width) const {
    if (Vertical()) return -1;
    // The height passed in plays no part here, since rows are broken by width alone.
    return ComputeLayout(QSize(width, 0)).size.height();
}

void TCVPageControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Relayout();
}

void TCVPageControl::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        // The number of added spaces was worked out with the old font's widths, so captions are
        // renewed before the layout that measures them.
        RefreshTabCaptions();
        Relayout();
    } else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        update();
    }
    QWidget::changeEvent(event);
}
