/*
 * Checks the tab strip's layout, painting, hints, page selection, screen-reader tree and colour
 * conversion by changing a strip through its setters and reading back indices, rectangles or
 * pixels. Two numberings run through the tests: page indices count hidden pages too, tab indices
 * count visible tabs only, and -1 stands for none in both. Pixel tests take a fresh picture with
 * Render after each change, since an older picture does not follow the strip. The last two tests
 * activate tabs by real clicks and check that a bold caption is neither cut off nor able to shift
 * the rows.
 */
#include "page_control_support.h"

using namespace pagecontroltest;

namespace {

TEST(PageControl, RowsGrowWhenTabsDoNotFitAndShrinkBack) {
    // The strip sits in a real layout here because the test is about its height following its
    // width, which a layout applies and a bare widget does not.
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* strip = new TCVPageControl;
    layout->addWidget(strip);
    // The stretch takes the spare height of the 400-pixel host, so the strip gets just the height
    // it asks for.
    layout->addStretch();
    strip->InsertPage(-1, QStringLiteral("Home"));
    host.resize(320, 400);
    host.show();
    // The layout settles through the event loop, so the height is polled rather than compared
    // once.
    QTRY_COMPARE(strip->height(), strip->heightForWidth(320));
    ASSERT_EQ(strip->RowCount(), 1);
    const int oneRow = strip->height();

    for (int i = 1; i < 10; ++i) strip->InsertPage(-1, QStringLiteral("Customer order %1").arg(i));
    QTRY_COMPARE(strip->height(), strip->heightForWidth(320));
    EXPECT_GT(strip->RowCount(), 2);
    EXPECT_GT(strip->height(), oneRow);

    // Every tab lies within the strip, none overlaps another, and the flow fills rows in order.
    for (int i = 0; i < strip->TabCount(); ++i) {
        const QRect r = strip->TabRect(i);
        EXPECT_TRUE(strip->rect().contains(r)) << i;
        for (int j = i + 1; j < strip->TabCount(); ++j)
            EXPECT_FALSE(r.intersects(strip->TabRect(j))) << i << " " << j;
        if (i > 0) {
            const QRect before = strip->TabRect(i - 1);
            const bool sameRow = before.top() == r.top();
            // QRect::right() is the last column inside the rectangle, so a neighbour in the same
            // row starts at right() + 1, with no gap. A tab that is not in the same row has to lie
            // lower, never back up.
            EXPECT_TRUE(sameRow ? r.left() == before.right() + 1 : r.top() > before.top()) << i;
        }
    }

    while (strip->PageCount() > 2) strip->RemovePage(strip->PageCount() - 1);
    QTRY_COMPARE(strip->height(), oneRow);
    EXPECT_EQ(strip->RowCount(), 1);

    // Without several rows allowed everything stays on one line.
    for (int i = 0; i < 8; ++i) strip->InsertPage(-1, QStringLiteral("Another page %1").arg(i));
    // Ten pages would need several rows at this width. Switching rows off must bring the height
    // back to one row at once, without any page being removed.
    strip->SetMultiLine(false);
    EXPECT_EQ(strip->RowCount(), 1);
    QTRY_COMPARE(strip->height(), oneRow);
}

TEST(PageControl, HiddenTabsTakeNoRoomAndIndicesDiffer) {
    auto strip = MakeStrip({QStringLiteral("Alpha"), QStringLiteral("Pending"),
                            QStringLiteral("Gamma"), QStringLiteral("Delta")});
    // A strip that never had the hidden page serves as the measure: equal rectangles prove that
    // hiding leaves neither a gap nor a shift.
    auto reference =
        MakeStrip({QStringLiteral("Alpha"), QStringLiteral("Gamma"), QStringLiteral("Delta")});
    strip->SetTabVisible(1, false);

    EXPECT_EQ(strip->PageCount(), 4);
    EXPECT_EQ(strip->TabCount(), 3);
    for (int tab = 0; tab < 3; ++tab)
        EXPECT_EQ(strip->TabRect(tab), reference->TabRect(tab)) << tab;

    struct Case {
        int page;
        int tab;
    };
    // The hidden page has no tab, and each page after it has a tab number one lower than its page
    // number.
    for (const Case c : {Case{0, 0}, Case{1, -1}, Case{2, 1}, Case{3, 2}})
        EXPECT_EQ(strip->TabIndexOfPage(c.page), c.tab) << c.page;
    struct OfTab {
        int tab;
        int page;
    };
    // The way back skips page 1. Tab 3 is past the three visible tabs and -1 is no tab, and both
    // give -1 instead of failing.
    for (const OfTab c : {OfTab{0, 0}, OfTab{1, 2}, OfTab{2, 3}, OfTab{3, -1}, OfTab{-1, -1}})
        EXPECT_EQ(strip->PageOfTab(c.tab), c.page) << c.tab;

    EXPECT_EQ(strip->TabAtPoint(strip->TabRect(1).center()), 1);
    EXPECT_EQ(strip->TabAtPoint(QPoint(strip->width() - 2, 3)), -1);

    // A hidden page may still be the active one; no tab is then drawn active.
    strip->SetActivePageIndex(1);
    EXPECT_EQ(strip->ActivePageIndex(), 1);
    EXPECT_EQ(strip->ActiveTabIndex(), -1);
    // Pale yellow marks the active tab, so finding it in none of the three fills shows that the
    // strip did not pick a substitute for the hidden active page.
    const QImage image = Render(*strip);
    for (int tab = 0; tab < 3; ++tab)
        EXPECT_NE(QColor(image.pixel(FillPoint(*strip, tab))), kPaleYellow) << tab;
    // Shown later, it takes its place in the row.
    strip->SetTabVisible(1, true);
    EXPECT_EQ(strip->ActiveTabIndex(), 1);
    // Gamma is tab 2 now. In the reference strip it is tab 1, so it must have moved right by the
    // room that Pending takes.
    EXPECT_GT(strip->TabRect(2).left(), reference->TabRect(1).left());
}

TEST(PageControl, ActiveTabIsPaleYellowAndInactiveTabsUseTheirColours) {
    auto strip = MakeStrip({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
    strip->SetActivePageIndex(1);
    strip->SetInactiveTabColor(QColor(0, 0, 160));
    strip->SetInactiveFontColor(QColor(255, 0, 0));
    QImage image = Render(*strip);
    EXPECT_EQ(QColor(image.pixel(FillPoint(*strip, 1))), kPaleYellow);
    EXPECT_EQ(QColor(image.pixel(FillPoint(*strip, 0))), QColor(0, 0, 160));
    EXPECT_EQ(QColor(image.pixel(FillPoint(*strip, 2))), QColor(0, 0, 160));

    // Inactive captions in the inactive font colour, the active one in the window-text colour.
    auto reddish = [](const QColor& c) { return c.red() > 180 && c.green() < 80; };
    // The limits in `reddish` leave room for letter edges blended with the fill. A handful of such
    // pixels is enough to show that the caption was drawn in that colour.
    EXPECT_GT(CountPixels(image, strip->TabRect(0), reddish), 5);
    // None at all may appear in the active tab, whose caption does not use the inactive font
    // colour.
    EXPECT_EQ(CountPixels(image, strip->TabRect(1), reddish), 0);
    EXPECT_GT(CountPixels(image, strip->TabRect(1), IsDark), 5);

    // A new colour repaints.
    strip->SetInactiveTabColor(QColor(0, 128, 0));
    image = Render(*strip);
    EXPECT_EQ(QColor(image.pixel(FillPoint(*strip, 0))), QColor(0, 128, 0));
    EXPECT_EQ(QColor(image.pixel(FillPoint(*strip, 1))), kPaleYellow);
}

TEST(PageControl, BoldActiveCaptionGetsRoomFromPaddedSpaces) {
    auto strip = MakeStrip({QStringLiteral("Customer orders"), QStringLiteral("Vehicle stock")});
    strip->SetBoldActiveTab(true);
    strip->SetActivePageIndex(0);

    // Caption() returns the text with its padding. Code that compares or shows the active caption
    // has to trim it, as the next checks do.
    const QString padded = strip->Caption(0);
    EXPECT_TRUE(padded.startsWith(QStringLiteral("Customer orders ")));
    EXPECT_EQ(padded.trimmed(), QStringLiteral("Customer orders"));
    EXPECT_EQ(strip->Caption(1), QStringLiteral("Vehicle stock"));

    QFont normal = strip->font();
    QFont bold = normal;
    bold.setBold(true);
    const int boldWidth = QFontMetrics(bold).horizontalAdvance(QStringLiteral("Customer orders"));
    const int space = QFontMetrics(normal).horizontalAdvance(QLatin1Char(' '));
    // The padded text in normal weight must come within one space of the bold width, using as few
    // spaces as possible. With a bold width of 100, a normal width of 90 and a space of 4, the
    // goal is 96: one space gives 94 and is too few, two give 98 and are right.
    const int paddedWidth = QFontMetrics(normal).horizontalAdvance(padded);
    // Just enough spaces: one fewer would not do.
    EXPECT_GE(paddedWidth, boldWidth - space);
    EXPECT_LT(paddedWidth - space, boldWidth - space);
    // The tab, sized in the normal font, holds the bold caption.
    EXPECT_GE(strip->TabRect(0).width(), boldWidth + 5 + 2);

    // Activating the other tab moves the spaces.
    strip->SetActivePageIndex(1);
    EXPECT_EQ(strip->Caption(0), QStringLiteral("Customer orders"));
    EXPECT_TRUE(strip->Caption(1).startsWith(QStringLiteral("Vehicle stock ")));

    // Captions never keep other leading or trailing blanks.
    strip->SetCaption(0, QStringLiteral("  Parts \t"));
    // Tabs count as blanks too. This page is inactive, so no padding is added after the trim.
    EXPECT_EQ(strip->Caption(0), QStringLiteral("Parts"));

    // The active caption is drawn bold: more ink than the same caption in the normal weight.
    auto dark = [&](bool boldOn) {
        strip->SetBoldActiveTab(boldOn);
        const QImage image = Render(*strip);
        // Tab 1 is the active one at this point, so switching bold on and off changes the weight
        // of this very caption.
        return CountPixels(image, strip->TabRect(1), IsDark);
    };
    const int boldInk = dark(true);
    const int normalInk = dark(false);
    // A tenth more ink is asked for, so that a few stray edge pixels do not pass as bold: with 200
    // dark pixels in normal weight, bold needs more than 220.
    EXPECT_GT(boldInk, normalInk + normalInk / 10);
}

TEST(PageControl, PadActiveCaptionWithoutBoldDifferenceAddsNothing) {
    // The strip has no pages at all: padding depends on the text and the font, not on an existing
    // page.
    auto strip = MakeStrip({});
    EXPECT_EQ(strip->PadActiveCaption(QString()), QString());
    // Blanks are trimmed first, so a caption of blanks only counts as empty and gets no padding.
    EXPECT_EQ(strip->PadActiveCaption(QStringLiteral("  ")), QString());
    // How many spaces follow depends on the font, so only the start of the result is fixed.
    const QString padded = strip->PadActiveCaption(QStringLiteral(" Wide title "));
    EXPECT_TRUE(padded.startsWith(QStringLiteral("Wide title")));
}

TEST(PageControl, AmpersandsShowOnceAndLoneOnesAreNotShown) {
    struct Case {
        const char* caption;
        const char* shown;
    };
    // A doubled ampersand stands for one visible one, so four become two. A single one is dropped
    // and the letter after it stays. Outer blanks are trimmed as well.
    for (const Case c :
         {Case{"Q&&A", "Q&A"}, Case{"&&&&", "&&"}, Case{"Fi&le", "File"}, Case{" x ", "x"}}) {
        EXPECT_EQ(TCVPageControl::DisplayText(QString::fromLatin1(c.caption)),
                  QString::fromLatin1(c.shown))
            << c.caption;
    }
}

TEST(PageControl, UnseenMarkIsDrawnOverTheImageWhileSiteIconsAreOn) {
    // All images share one green, so a change of colour in the picture can come only from the
    // mark.
    QList<QPixmap> images;
    for (int i = 0; i < 10; ++i) {
        QPixmap p(16, 16);
        p.fill(QColor(0, 200, 0));
        images << p;
    }
    // The mark is transparent but for a red 4 by 4 square in its top-left corner. The image below
    // it must stay visible everywhere else.
    QPixmap mark(16, 16);
    mark.fill(Qt::transparent);
    {
        QPainter painter(&mark);
        painter.fillRect(0, 0, 4, 4, QColor(255, 0, 0));
    }
    images[TCVPageControl::kUnseenMarkImage] = mark;

    auto strip = MakeStrip({QStringLiteral("Active"), QStringLiteral("Background")});
    strip->SetImages(images);
    strip->SetActivePageIndex(0);
    strip->SetImageIndex(1, 3);

    auto cornerColour = [&]() {
        const QImage image = Render(*strip);
        // The search area is 2 pixels taller at the top and bottom than the tab, so an image that
        // sticks out would still be measured in full.
        const QRect area = strip->TabRect(1).adjusted(0, -2, 0, 2);
        // The image's top-left corner is the top-left of everything green or red in the tab.
        QRect box;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c(image.pixel(x, y));
                if (c == QColor(0, 200, 0) || c == QColor(255, 0, 0)) box |= QRect(x, y, 1, 1);
            }
        }
        // The box spans green and red together. It stays 16 by 16 only if the mark lies exactly on
        // the image; a mark drawn beside it would make the box larger.
        EXPECT_EQ(box.size(), QSize(16, 16));
        // One pixel in from the corner lies within the mark's red square, so this pixel tells
        // whether the mark was drawn.
        return QColor(image.pixel(box.topLeft() + QPoint(1, 1)));
    };
    EXPECT_EQ(cornerColour(), QColor(0, 200, 0));
    // The mark needs both a tag of 1 and site icons switched on. The steps below take away one
    // condition at a time, and each time the plain image must come back.
    strip->SetTag(1, 1);
    EXPECT_EQ(cornerColour(), QColor(255, 0, 0));
    strip->SetShowFavIcons(false);
    EXPECT_EQ(cornerColour(), QColor(0, 200, 0));
    strip->SetShowFavIcons(true);
    strip->SetTag(1, 0);
    EXPECT_EQ(cornerColour(), QColor(0, 200, 0));

    // Text starts after the image.
    const QRect r = strip->TabRect(1);
    // Five pixels before the image, 16 for it and five after it come on top of the text: a caption
    // 70 pixels wide needs a tab of at least 96.
    EXPECT_GE(r.width(), 5 + 16 + 5 + QFontMetrics(strip->font()).horizontalAdvance("Background"));
}

TEST(PageControl, VerticalCaptionsInTahomaReadAlongTheSide) {
    struct Case {
        TCVPageControl::TabPosition position;
        bool inkLow;  // the start of the caption sits at the bottom (read bottom to top)
    };
    for (const Case c : {Case{TCVPageControl::TabPosition::Left, true},
                         Case{TCVPageControl::TabPosition::Right, false}}) {
        auto strip = MakeStrip({QStringLiteral("WWWWWW......"), QStringLiteral("Other")});
        strip->SetPosition(c.position);
        // For a vertical strip the width comes from the size hint and the height is free, the
        // reverse of the horizontal strips that MakeStrip sizes.
        strip->resize(strip->sizeHint().width(), 400);
        strip->SetActivePageIndex(0);
        // QFont::family() gives the family that was asked for, so this holds even where Tahoma is
        // not installed and another font is drawn.
        EXPECT_EQ(strip->TabFont(true).family(), QStringLiteral("Tahoma"));
        EXPECT_GT(strip->TabRect(0).height(), strip->TabRect(0).width());
        // Tabs run down the side in one column: each starts below the one before it and shares its
        // left edge.
        EXPECT_GT(strip->TabRect(1).top(), strip->TabRect(0).bottom());
        EXPECT_EQ(strip->TabRect(1).left(), strip->TabRect(0).left());

        const QImage image = Render(*strip);
        const QRect area = strip->TabRect(0);
        // Inside the tab's outline (its fill sits 2 pixels towards the pages).
        const QRect inside = c.position == TCVPageControl::TabPosition::Left
                                 ? area.adjusted(4, 2, -1, -2)
                                 : area.adjusted(1, 2, -4, -2);
        // Grows to the smallest rectangle around the dark pixels. The outline was cut off
        // beforehand, as its dark lines would otherwise count as text.
        QRect ink;
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                if (IsDark(QColor(image.pixel(x, y)))) ink |= QRect(x, y, 1, 1);
            }
        }
        ASSERT_TRUE(ink.isValid());
        // Text lying on its side is much taller than it is wide. Upright letters would fail here.
        EXPECT_GT(ink.height(), 2 * ink.width());
        // The caption starts with heavy letters and ends with light dots: the heavy end shows
        // where reading starts.
        const int quarter = ink.height() / 4;
        const int top =
            CountPixels(image, QRect(ink.left(), ink.top(), ink.width(), quarter), IsDark);
        // bottom() is the last row inside the rectangle, hence the + 1: with a bottom of 99 and a
        // quarter of 25, rows 75 to 99 are counted.
        const int bottom = CountPixels(
            image, QRect(ink.left(), ink.bottom() - quarter + 1, ink.width(), quarter), IsDark);
        if (c.inkLow)
            EXPECT_GT(bottom, top * 2);
        else
            EXPECT_GT(top, bottom * 2);
        // The active tab's fill reaches 2 pixels towards the pages.
        EXPECT_EQ(
            QColor(image.pixel(c.position == TCVPageControl::TabPosition::Left ? area.right() + 1
                                                                               : area.left() - 1,
                               area.top() + 3)),
            kPaleYellow);
    }
}

TEST(PageControl, HintShowsTheHoveredPageTitleJustUnderItsTab) {
    auto strip = MakeStrip({QStringLiteral("Orders"), QStringLiteral("Stock")});
    strip->SetHint(0, QStringLiteral("Orders of the week - full title"));
    strip->SetHint(1, QStringLiteral("Vehicle stock list"));
    strip->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(strip.get()));
    QSignalSpy entered(strip.get(), &TCVPageControl::OnMouseEnter);
    QSignalSpy left(strip.get(), &TCVPageControl::OnMouseLeave);

    EXPECT_EQ(strip->HintTabIndex(), -1);
    // Enter, hover, tooltip and leave events are made by hand, so the test does not depend on
    // where the real mouse pointer is.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), strip->mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(strip.get(), &enter);
    EXPECT_EQ(entered.count(), 1);

    // The first hover over the first tab picks its hint.
    const QRect first = strip->TabRect(0);
    // The point is near the tab's lower right corner, far from where the hint should appear. A
    // hint placed at the mouse would then fail the position check below.
    const QPoint inFirst = first.topLeft() + QPoint(first.width() - 4, first.height() - 3);
    Hover(strip.get(), inFirst);
    EXPECT_EQ(strip->HoveredTabIndex(), 0);
    EXPECT_EQ(strip->HintTabIndex(), 0);
    EXPECT_EQ(strip->CurrentHint(), QStringLiteral("Orders of the week - full title"));

    // Qt sends this event after the mouse has rested for a while. Sending it directly avoids
    // waiting for that delay.
    QHelpEvent help(QEvent::ToolTip, inFirst, strip->mapToGlobal(inFirst));
    QApplication::sendEvent(strip.get(), &help);
    // The pointer is kept and read again after the hint has gone, so the strip must hide this
    // label and not delete it.
    QLabel* hint = strip->HintWindow();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), QStringLiteral("Orders of the week - full title"));
    // 3 pixels right of the tab's left edge, 1 pixel below its bottom; not at the mouse.
    EXPECT_EQ(hint->pos(),
              strip->mapToGlobal(QPoint(first.left() + 3, first.top() + first.height() + 1)));

    // Another tab: the hint on screen goes and the strip's hint follows the new tab.
    const QPoint inSecond = strip->TabRect(1).center();
    Hover(strip.get(), inSecond);
    EXPECT_FALSE(hint->isVisible());
    EXPECT_EQ(strip->CurrentHint(), QStringLiteral("Vehicle stock list"));

    // No tab under the mouse: no hint.
    const QPoint empty(strip->width() - 2, strip->height() / 2);
    ASSERT_EQ(strip->TabAtPoint(empty), -1);
    Hover(strip.get(), empty);
    EXPECT_EQ(strip->CurrentHint(), QString());
    // A tooltip request over an empty part must not bring back the hint shown earlier.
    QHelpEvent none(QEvent::ToolTip, empty, strip->mapToGlobal(empty));
    QApplication::sendEvent(strip.get(), &none);
    EXPECT_FALSE(hint->isVisible());

    // Leaving clears the hovered tab and the hint.
    Hover(strip.get(), inSecond);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(strip.get(), &leave);
    EXPECT_EQ(left.count(), 1);
    EXPECT_EQ(strip->HoveredTabIndex(), -1);
    EXPECT_EQ(strip->HintTabIndex(), -1);
    EXPECT_EQ(strip->CurrentHint(), QString());

    // With hints off the hovered tab is still tracked but no hint is taken.
    strip->SetShowHints(false);
    // Hints are switched off after the leave, so an empty hint here means that none was taken, not
    // that an old one was cleared.
    Hover(strip.get(), inFirst);
    EXPECT_EQ(strip->HoveredTabIndex(), 0);
    EXPECT_EQ(strip->CurrentHint(), QString());
}

TEST(PageControl, NextAndPreviousWrapAndSkipHiddenTabs) {
    auto strip = MakeStrip(
        {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("Hidden"), QStringLiteral("D")});
    strip->SetTabVisible(2, false);
    strip->SetActivePageIndex(1);
    QSignalSpy chosen(strip.get(), &TCVPageControl::pageSelectedByUser);
    struct Step {
        bool forward;
        int expected;
    };
    // Starting from page 1, forward skips the hidden page to 3 and then wraps to 0. Backward wraps
    // to 3, skips the hidden page to 1 and ends at 0.
    for (const Step s :
         {Step{true, 3}, Step{true, 0}, Step{false, 3}, Step{false, 1}, Step{false, 0}}) {
        strip->SelectNextPage(s.forward);
        EXPECT_EQ(strip->ActivePageIndex(), s.expected);
    }
    // Each of the five steps is reported once as the user's choice, although the test calls the
    // method directly.
    EXPECT_EQ(chosen.count(), 5);
    // The keyboard does the same when the strip has the focus.
    QTest::keyClick(strip.get(), Qt::Key_Left);
    // The steps ended on page 0, so the left key has to wrap to the last page, just as a step
    // backward does.
    EXPECT_EQ(strip->ActivePageIndex(), 3);
}

TEST(PageControl, RemovingTheActivePageActivatesAVisibleNeighbour) {
    auto strip = MakeStrip(
        {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("Hidden"), QStringLiteral("D")});
    strip->SetTabVisible(2, false);
    strip->SetActivePageIndex(1);
    strip->RemovePage(1);  // right neighbour D (the hidden page is skipped)
    // D was page 3 and moves to 2 when B goes. The active index must be worked out for the list
    // after the removal.
    EXPECT_EQ(CaptionsOf(*strip), (QStringList{"A", "Hidden", "D"}));
    EXPECT_EQ(strip->ActivePageIndex(), 2);
    strip->RemovePage(2);  // the last page: the left neighbour
    // Nothing is left to the right, and the hidden page is skipped on the way left too, which
    // leaves A.
    EXPECT_EQ(strip->ActivePageIndex(), 0);
    strip->RemovePage(0);  // only a hidden page left
    // A hidden page is never activated as a replacement, so the strip ends with a page but no
    // active one.
    EXPECT_EQ(strip->ActivePageIndex(), -1);
    EXPECT_EQ(strip->TabCount(), 0);
}

TEST(PageControl, PagesKeepTheirIdAndData) {
    auto strip = MakeStrip({});
    // The strip only refers to page objects and must not delete them. These two live on the stack
    // and, being declared after the strip, are destroyed before it.
    QObject first;
    QObject second;
    EXPECT_EQ(strip->InsertPage(-1, QStringLiteral("A"), true, &first), 0);
    // The id stays with the page while indices shift, so code that has to find a page again later
    // should keep the id.
    const int a = strip->PageId(0);
    EXPECT_EQ(strip->InsertPage(7, QStringLiteral("C")), 1);  // beyond the end: at the end
    EXPECT_EQ(strip->InsertPage(0, QStringLiteral("B"), true, &second), 0);
    const int b = strip->PageId(0);
    EXPECT_NE(a, b);
    EXPECT_EQ(CaptionsOf(*strip), (QStringList{"B", "A", "C"}));
    EXPECT_EQ(strip->IndexOfId(a), 1);
    EXPECT_EQ(strip->IndexOfData(&second), 0);
    // Turns B, A, C into A, B, C. Ids and page objects have to travel with their pages.
    strip->MovePage(1, 0);
    EXPECT_EQ(strip->IndexOfId(a), 0);
    EXPECT_EQ(strip->IndexOfId(b), 1);
    EXPECT_EQ(strip->PageData(0), &first);
    {
        // The object is destroyed at the end of this block while page 1 still refers to it. A
        // plain pointer would dangle here.
        QObject gone;
        strip->SetPageData(1, &gone);
    }
    // The page object went away: the strip no longer points at it.
    EXPECT_EQ(strip->PageData(1), nullptr);
    EXPECT_EQ(strip->IndexOfId(12345), -1);
}

TEST(PageControl, ScreenReadersSeeEachTabAsAPageTabNamedByItsCaption) {
    auto strip = MakeStrip({QStringLiteral("Orders"), QStringLiteral("Pending"),
                            QStringLiteral("Q&&A"), QStringLiteral("Stock")});
    strip->SetTabVisible(1, false);
    strip->SetBoldActiveTab(true);
    // Page 2 combines the hard cases: it follows a hidden page, its ampersand is doubled, and as
    // the active bold caption it may carry padding spaces. Its accessible name must still read
    // "Q&A".
    strip->SetActivePageIndex(2);
    strip->SetHint(3, QStringLiteral("Vehicle stock list"));
    strip->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(strip.get()));

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(strip.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::PageTabList);
    // Children are the visible tabs, so four pages with one hidden give three, and child numbers
    // are tab numbers.
    ASSERT_EQ(list->childCount(), 3);

    const QStringList names{QStringLiteral("Orders"), QStringLiteral("Q&A"),
                            QStringLiteral("Stock")};
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* tab = list->child(i);
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->role(), QAccessible::PageTab);
        EXPECT_EQ(tab->text(QAccessible::Name), names[i]);
        // The active page 2 is tab 1, because page 1 is hidden.
        EXPECT_EQ(tab->state().selected, i == 1) << i;
        EXPECT_TRUE(tab->state().selectable);
        EXPECT_EQ(tab->parent(), list);
        EXPECT_EQ(list->indexOfChild(tab), i);
        // Screen readers may hold on to an interface, and the checks here compare by pointer, so
        // the strip has to keep one interface per tab.
        EXPECT_EQ(list->child(i), tab);  // the same interface each time
        const QRect r = strip->TabRect(i);
        // Accessible rectangles are in screen coordinates, as are the points passed to childAt,
        // while TabRect is relative to the strip.
        EXPECT_EQ(tab->rect(), QRect(strip->mapToGlobal(r.topLeft()), r.size()));
        EXPECT_EQ(list->childAt(tab->rect().center().x(), tab->rect().center().y()), tab);
    }
    // The hint was set on page 3, which is child 2 here.
    EXPECT_EQ(list->child(2)->text(QAccessible::Description), QStringLiteral("Vehicle stock list"));
    EXPECT_EQ(list->child(3), nullptr);

    // Activating a tab through its action is the user's choice of page.
    QSignalSpy chosen(strip.get(), &TCVPageControl::pageSelectedByUser);
    QAccessibleActionInterface* action = list->child(0)->actionInterface();
    ASSERT_NE(action, nullptr);
    // Pressing through the accessible action must take the same way as a click, so that listeners
    // hear of a user's choice and not just of a changed page.
    action->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(strip->ActivePageIndex(), 0);
    EXPECT_TRUE(list->child(0)->state().selected);
    EXPECT_FALSE(list->child(1)->state().selected);

    // The hidden tab appears when shown; a removed tab goes.
    strip->SetTabVisible(1, true);
    // The list interface was fetched before these changes, so its children have to be counted
    // afresh on each call.
    ASSERT_EQ(list->childCount(), 4);
    EXPECT_EQ(list->child(1)->text(QAccessible::Name), QStringLiteral("Pending"));
    strip->RemovePage(3);
    ASSERT_EQ(list->childCount(), 3);
    EXPECT_EQ(list->child(2)->text(QAccessible::Name), QStringLiteral("Q&A"));
}

TEST(PageControl, ColourSchemesAndStoredColours) {
    const QColor tab(10, 20, 30);
    const QColor font(200, 100, 50);
    struct Case {
        const char* scheme;
        QColor tab;
        QColor font;
    };
    // Only "std" and "custom" differ from the rest. An empty name gives the same colours as "rev",
    // and so does "Custom", since the comparison respects case.
    const Case cases[] = {
        {"std", SystemButtonFaceColor(), SystemWindowTextColor()},
        {"custom", tab, font},
        {"rev", SystemInactiveCaptionColor(), SystemHighlightTextColor()},
        {"", SystemInactiveCaptionColor(), SystemHighlightTextColor()},
        {"Custom", SystemInactiveCaptionColor(), SystemHighlightTextColor()},
    };
    for (const Case& c : cases) {
        // The caller's two colours are passed for each scheme, but only "custom" uses them.
        const TTabColors colours = TabColorsForScheme(QString::fromLatin1(c.scheme), tab, font);
        EXPECT_EQ(colours.tab, c.tab) << c.scheme;
        EXPECT_EQ(colours.font, c.font) << c.scheme;
    }
    // 10987431 is 0xA7A7A7, and 0xA7 is 167. Greys read the same in either byte order, so the pure
    // red and blue values below settle the order.
    EXPECT_EQ(ColorFromColorRef(10987431), QColor(167, 167, 167));
    EXPECT_EQ(ColorFromColorRef(11184810), QColor(0xAA, 0xAA, 0xAA));
    // The lowest byte is red and the third is blue, the reverse of the usual RGB notation: red
    // 0x12, green 0x34 and blue 0x56 give 0x563412.
    EXPECT_EQ(ColorFromColorRef(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(ColorFromColorRef(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(ColorRefFromColor(QColor(0x12, 0x34, 0x56)), 0x563412);

    // A new strip starts with the system's colours.
    TCVPageControl strip;
    // This strip is built directly because MakeStrip sets colours of its own and would hide the
    // defaults.
    EXPECT_EQ(strip.InactiveTabColor(), SystemInactiveCaptionColor());
    EXPECT_EQ(strip.InactiveFontColor(), SystemHighlightTextColor());
    EXPECT_EQ(strip.HintTabIndex(), -1);
    EXPECT_EQ(strip.HoveredTabIndex(), -1);
    EXPECT_EQ(strip.TabAtPoint(QPoint(5, 5)), -1);
}

}  // namespace

namespace {

// Columns from the leftmost to the rightmost dark pixel inside `area` (0 when there is none).
int InkWidth(const QImage& image, const QRect& area) {
    // The two start values are crossed on purpose: if no dark pixel is found, `right` stays below
    // `left` and the result is 0.
    int left = INT_MAX;
    int right = INT_MIN;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            if (!IsDark(QColor(image.pixel(x, y)))) continue;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    // Both ends are included, so a single dark column gives a width of 1.
    return right >= left ? right - left + 1 : 0;
}

// The same text drawn alone, unclipped.
int FreeInkWidth(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    // The text starts 20 pixels in and the image is 40 wider than its advance, so letters that
    // reach beyond their advance are not cut off.
    QImage image(metrics.horizontalAdvance(text) + 40, metrics.height() + 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // drawText takes the baseline, not the top, so the ascent is added to the upper margin of 10.
    painter.drawText(QPoint(20, 10 + metrics.ascent()), text);
    painter.end();
    return InkWidth(image, image.rect());
}

void ClickTab(TCVPageControl& strip, int tab) {
    // A real click is used instead of SetActivePageIndex, so activation runs the way it does for a
    // user. The tab's place is looked up at the time of the click.
    QTest::mouseClick(&strip, Qt::LeftButton, Qt::NoModifier, strip.TabRect(tab).center());
}

}  // namespace

TEST(PageControl, TheBoldActiveCaptionIsDrawnWhole) {
    // The captions range from a single thin letter to wide capitals, where the extra width of bold
    // differs most, and include an ampersand that is stored double but drawn once.
    const QStringList captions = {
        QStringLiteral("Log on - Demo DMS"), QStringLiteral("Customer orders and vehicle stock"),
        QStringLiteral("WWW MMM"), QStringLiteral("i"), QStringLiteral("Parts && Service")};
    for (const QString& caption : captions) {
        SCOPED_TRACE(caption.toStdString());
        auto strip = MakeStrip({QStringLiteral("Home"), caption});
        strip->SetBoldActiveTab(true);
        ClickTab(*strip, 1);
        ASSERT_EQ(strip->ActivePageIndex(), 1);
        const QImage image = Render(*strip);
        // Inside the outline: the text area of the tab.
        const QRect tab = strip->TabRect(1);
        // Leaves out the outline, whose dark pixels would otherwise be measured as part of the
        // caption.
        const QRect inside(tab.left() + 2, tab.top() + 4, tab.width() - 4, tab.height() - 4);
        QFont bold = strip->TabFont(true);
        EXPECT_TRUE(bold.bold());
        const int free = FreeInkWidth(bold, TCVPageControl::DisplayText(caption));
        // A caption cut off at the tab's edge would have less ink than the same text drawn freely.
        // One pixel of difference is allowed for letter edges that fall differently.
        EXPECT_NEAR(InkWidth(image, inside), free, 1);
        // And some fill is left after the last letter.
        EXPECT_EQ(
            CountPixels(image, QRect(tab.right() - 2, tab.top() + 4, 1, tab.height() - 4), IsDark),
            0);
    }
}

TEST(PageControl, ActivatingAnyTabNeverChangesTheRows) {
    const QStringList captions = {QStringLiteral("Log on - Demo DMS"),
                                  QStringLiteral("Customer orders"),
                                  QStringLiteral("Vehicle stock"),
                                  QStringLiteral("Parts && Service"),
                                  QStringLiteral("WWW"),
                                  QStringLiteral("Invoices for March"),
                                  QStringLiteral("i"),
                                  QStringLiteral("Workshop planning board")};
    auto strip = MakeStrip(captions);
    strip->SetBoldActiveTab(true);
    int widthsSeen = 0;
    std::set<int> rowCounts;
    // Steps of 3 from 240 to 1000 give 254 widths, so tabs come close to the right edge in many
    // different ways.
    for (int width = 240; width <= 1000; width += 3) {
        SCOPED_TRACE(width);
        strip->resize(width, strip->heightForWidth(width));
        // The layout with tab 0 active is the measure for this width. It has to be taken after the
        // click, since the loop left another tab active at the previous width.
        ClickTab(*strip, 0);
        const int rows = strip->RowCount();
        const int height = strip->heightForWidth(width);
        QList<int> rowOfTab;
        // The top edge stands for the row, as tabs in one row share it. Left edges are not
        // compared, because padding may move them.
        for (int i = 0; i < strip->TabCount(); ++i) rowOfTab << strip->TabRect(i).top();
        for (int active = 1; active < strip->TabCount(); ++active) {
            ClickTab(*strip, active);
            ASSERT_EQ(strip->ActiveTabIndex(), active);
            EXPECT_EQ(strip->RowCount(), rows) << "active " << active;
            EXPECT_EQ(strip->heightForWidth(width), height) << "active " << active;
            // Activation moves the padding from one tab to another and so changes their widths.
            // The row breaks must not depend on that, or tabs would jump to another row under the
            // mouse as they are clicked.
            for (int i = 0; i < strip->TabCount(); ++i) {
                EXPECT_EQ(strip->TabRect(i).top(), rowOfTab[i]) << "tab " << i;
                // right() is the last column inside the tab, so width - 1 is the furthest it may
                // reach.
                EXPECT_LE(strip->TabRect(i).right(), width - 1) << "tab " << i;
            }
        }
        rowCounts.insert(rows);
        ++widthsSeen;
    }
    // The sweep went through every layout from one row to many.
    EXPECT_GT(widthsSeen, 200);
    // Guards the sweep itself: without both single-row and many-row widths the checks above would
    // prove little. The set is sorted, so its last element is the largest row count.
    EXPECT_TRUE(rowCounts.count(1));
    EXPECT_GT(*rowCounts.rbegin(), 3);
}
