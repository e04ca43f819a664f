// How favorites are named in the menus and on the links bar, and how many items a menu column
// holds.

#include <gtest/gtest.h>

#include "favorites/favorite_items.h"
#include "favorites/favorites_menu.h"

namespace {

TEST(FavoriteItemsTest, CaptionsOfTheMenuAndOfTheLinksBar) {
    struct Case {
        const char* file;
        const char* menu;
        const char* links;
    };
    const Case cases[] = {
        {"News.url", "News", "News"},
        // The menu cuts four characters whatever the extension; the links bar the real one.
        {"Report.html", "Report.", "Report"},
        {"a.b.url", "a.b", "a.b"},
        {"R&D.url", "R&&D", "R&D"},
        {"abc", "", "abc"},
        {"0123456789012345678901234567890123456789012345678.url",
         "012345678901234567890...890123456789012345678",
         "012345678901234567890...890123456789012345678"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(favorites::MenuCaptionOfFile(c.file), QString::fromLatin1(c.menu));
        EXPECT_EQ(favorites::LinksCaptionOfFile(c.file), QString::fromLatin1(c.links));
    }
    // Shortened from 46 characters on.
    EXPECT_EQ(favorites::ShortenName(QString(45, u'a')), QString(45, u'a'));
    EXPECT_EQ(favorites::ShortenName(QString(46, u'a')).size(), 45);
    EXPECT_EQ(favorites::MenuCaptionOfFolder("Tom & Jerry"), "Tom && Jerry");
}

TEST(FavoriteItemsTest, AMenuColumnHoldsAtLeastOneItem) {
    struct Case {
        int screen;
        int item;
        int perColumn;
    };
    const Case cases[] = {
        {1080, 20, 48},
        {1080, 36, 24},
        // Screens fewer than seven items high, and sizes no screen reports.
        {120, 20, 1},
        {100, 20, 1},
        {0, 20, 1},
        {1080, 0, 1},
        {-5, -1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TFavoritesMenu::PerColumnFor(c.screen, c.item), c.perColumn)
            << c.screen << "/" << c.item;
}

}  // namespace
