/*
 * Checks the program's built-in pictures and sound: the image lists, the application icon, a
 * one-pixel GIF, the logo animation and the block sound. The list tests are mostly driven by one
 * table of expected names, counts and sizes, and pixel helpers judge the rendered results.
 * Pictures are rendered and compared by their pixels, so a picture that loads but is blank,
 * magnified or a copy of another is caught too.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QMovie>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include "support/test_env.h"
#include "widgets/image_lists.h"

namespace {

struct ListCase {
    const char* name;
    ImageListId id;
    int count;
    int size;
};

// The loops over all lists run from this table, so a list whose count or size changes has to be
// changed here as well.
const ListCase kLists[] = {
    {"ilTabs", ImageListId::Tabs, 10, 16},
    {"ilZones", ImageListId::Zones, 8, 16},
    {"ilClose", ImageListId::Close, 2, 16},
    {"ilClose12", ImageListId::Close12, 2, 12},
    {"ilAddressBar", ImageListId::AddressBar, 3, 16},
    {"ilAddressBarHot", ImageListId::AddressBarHot, 3, 16},
    {"ilImages16", ImageListId::Images16, 31, 16},
    {"ilImages16Hot", ImageListId::Images16Hot, 31, 16},
    {"ilImages16Disabled", ImageListId::Images16Disabled, 31, 16},
    {"ilFavKG", ImageListId::FavKG, 3, 16},
};

// Slots 24 to 26 of the three tool lists hold no picture but still count towards their 31. Index
// 25 is free in Images16Hot, while the same index in any other kind of list is not.
bool IsFreeToolSlot(ImageListId id, int index) {
    const bool toolList = id == ImageListId::Images16 || id == ImageListId::Images16Hot ||
                          id == ImageListId::Images16Disabled;
    return toolList && index >= 24 && index <= 26;
}

int VisiblePixels(const QImage& image) {
    int visible = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) ++visible;
    return visible;
}

// True when every 2 x 2 block holds one colour, i.e. the picture is a pixel-doubled small one.
bool IsPixelDoubled(const QImage& image) {
    // Steps from block to block and stops at the first one with two colours. A last odd row or
    // column is not looked at, and a picture of one flat colour counts as doubled.
    for (int y = 0; y + 1 < image.height(); y += 2)
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb p = image.pixel(x, y);
            if (image.pixel(x + 1, y) != p || image.pixel(x, y + 1) != p ||
                image.pixel(x + 1, y + 1) != p)
                return false;
        }
    return true;
}

double MeanSaturation(const QImage& image) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            // Faint and half-transparent edge pixels are left out, so the mean describes the solid
            // parts. If none are left, the result is 0 instead of a division by zero.
            if (c.alpha() < 200) continue;
            sum += c.hsvSaturationF();
            ++n;
        }
    return n ? sum / n : 0;
}

TEST(ImageLists, EachListHasItsNumberOfPicturesAndIsFoundByName) {
    for (const ListCase& c : kLists) {
        SCOPED_TRACE(c.name);
        const std::optional<ImageListId> id = ImageListIdFromName(QString::fromLatin1(c.name));
        ASSERT_TRUE(id.has_value());
        EXPECT_EQ(*id, c.id);
        const ImageList list = LoadImageList(c.id);
        EXPECT_EQ(list.Count(), c.count);
        EXPECT_EQ(list.ImageSize(), QSize(c.size, c.size));
    }
    // The lookup must match the whole name and its case: the first is just the start of
    // "ilImages16", the second differs from "ilTabs" in one capital.
    EXPECT_FALSE(ImageListIdFromName(QStringLiteral("ilImages")).has_value());
    EXPECT_FALSE(ImageListIdFromName(QStringLiteral("iltabs")).has_value());
    EXPECT_EQ(TabImage::Count, 10);
    EXPECT_EQ(ZoneImage::Count, 8);
    EXPECT_EQ(ToolImage::Count, 31);
}

TEST(ImageLists, EveryPictureRendersAtNormalAndDoublePixelRatio) {
    for (const ListCase& c : kLists) {
        const ImageList list = LoadImageList(c.id);
        for (int i = 0; i < list.Count(); ++i) {
            SCOPED_TRACE(QStringLiteral("%1 #%2").arg(QLatin1String(c.name)).arg(i).toStdString());
            // A free slot must give a null icon and a null pixmap, and the size and pixel checks
            // below would fail on it.
            if (IsFreeToolSlot(c.id, i)) {
                EXPECT_TRUE(list.Icon(i).isNull());
                EXPECT_TRUE(list.Pixmap(i, 2.0).isNull());
                continue;
            }
            ASSERT_FALSE(list.Icon(i).isNull());
            const QPixmap one = list.Pixmap(i, 1.0);
            EXPECT_EQ(one.size(), QSize(c.size, c.size));
            EXPECT_GE(VisiblePixels(one.toImage()), 4);

            // Drawn afresh at twice the pixels, not a magnified small picture.
            const QPixmap two = list.Pixmap(i, 2.0);
            EXPECT_EQ(two.size(), QSize(c.size * 2, c.size * 2));
            EXPECT_DOUBLE_EQ(two.devicePixelRatio(), 2.0);
            // For a 16-pixel list the pixmap is 32 x 32 with a ratio of 2, which still takes up 16
            // x 16 in layout units.
            EXPECT_EQ(two.deviceIndependentSize().toSize(), QSize(c.size, c.size));
            const QImage twoImage = two.toImage();
            // Twice the width and height means four times the pixels, so the minimum of 4 grows to
            // 16.
            EXPECT_GE(VisiblePixels(twoImage), 4 * 4);
            EXPECT_FALSE(IsPixelDoubled(twoImage));
        }
    }
}

TEST(ImageLists, PicturesOfOneListDifferFromEachOther) {
    for (const ListCase& c : kLists) {
        const ImageList list = LoadImageList(c.id);
        for (int i = 0; i < list.Count(); ++i) {
            // Starting at i + 1 compares each pair once and keeps a picture from being compared
            // with itself; the 10 tab pictures make 45 pairs.
            for (int j = i + 1; j < list.Count(); ++j) {
                if (IsFreeToolSlot(c.id, i) || IsFreeToolSlot(c.id, j)) continue;
                EXPECT_NE(list.Pixmap(i, 2.0).toImage(), list.Pixmap(j, 2.0).toImage())
                    << c.name << " #" << i << " and #" << j;
            }
        }
    }
}

TEST(ImageLists, RestingHotAndDisabledToolPictures) {
    const ImageList resting = LoadImageList(ImageListId::Images16);
    const ImageList hot = LoadImageList(ImageListId::Images16Hot);
    const ImageList disabled = LoadImageList(ImageListId::Images16Disabled);
    for (int id : {ToolImage::Back, ToolImage::Stop, ToolImage::Favorites, ToolImage::Blocking}) {
        SCOPED_TRACE(id);
        const QImage restingImage = resting.Pixmap(id, 1.0).toImage();
        const QImage hotImage = hot.Pixmap(id, 1.0).toImage();
        // The hot picture is the full-colour one; the resting one is softened, and hovering a
        // resting picture (the active mode) shows the hot colours.
        EXPECT_GT(MeanSaturation(hotImage), MeanSaturation(restingImage) + 0.05);
        EXPECT_EQ(resting.Pixmap(id, 1.0, QIcon::Active).toImage(), hotImage);

        const QImage greyed = disabled.Pixmap(id, 1.0).toImage();
        // The separate disabled list and the resting list's own disabled mode must give the same
        // pixels, so a button looks the same whichever way it is greyed.
        EXPECT_EQ(greyed, resting.Pixmap(id, 1.0, QIcon::Disabled).toImage());
        for (int y = 0; y < greyed.height(); ++y)
            for (int x = 0; x < greyed.width(); ++x) {
                const QColor px = QColor::fromRgba(greyed.pixel(x, y));
                // No pixel may be more than about half opaque, 128 of 255.
                EXPECT_LE(px.alpha(), 128);
                // Nearly transparent pixels are skipped, because colours recovered from
                // premultiplied values at such low alpha are too coarse for the tolerance of 3.
                if (px.alpha() > 16) {
                    EXPECT_NEAR(px.red(), px.green(), 3);
                    EXPECT_NEAR(px.green(), px.blue(), 3);
                }
            }
    }
}

TEST(ImageLists, AddedPicturesFollowTheFixedOnes) {
    ImageList tabs = LoadImageList(ImageListId::Tabs);
    EXPECT_TRUE(tabs.Icon(-1).isNull());
    // Count is one past the last picture; like -1, it must give a null icon.
    EXPECT_TRUE(tabs.Icon(TabImage::Count).isNull());
    // Add returns the new picture's index: with 10 fixed pictures it is 10, and the count becomes
    // 11.
    const int appIndex = tabs.Add(AppIcon());
    EXPECT_EQ(appIndex, TabImage::Count);
    EXPECT_EQ(tabs.Count(), TabImage::Count + 1);
    // The added icon is rendered at the list's own size of 16.
    EXPECT_EQ(tabs.Pixmap(appIndex, 1.0).size(), QSize(16, 16));
    // Each load is a fresh copy: adding to one list leaves the next load as it was.
    EXPECT_EQ(LoadImageList(ImageListId::Tabs).Count(), TabImage::Count);
    // Clear drops the fixed pictures too, not just the added one.
    tabs.Clear();
    EXPECT_EQ(tabs.Count(), 0);
}

TEST(ImageLists, DrawPaintsSharpAtTheGivenPlaceOnly) {
    const ImageList zones = LoadImageList(ImageListId::Zones);
    QImage canvas(QSize(64, 64), QImage::Format_ARGB32_Premultiplied);
    // Set before the painter starts, so it works in units of two pixels and the 64 x 64 canvas
    // measures 32 x 32 for drawing.
    canvas.setDevicePixelRatio(2.0);
    canvas.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the canvas pixels are read.
        QPainter painter(&canvas);
        zones.Draw(&painter, 5, 7, ZoneImage::PopupBlocked);
        zones.Draw(&painter, 0, 0, ZoneImage::Count);  // past the end: nothing
    }
    const QImage expected = zones.Pixmap(ZoneImage::PopupBlocked, 2.0).toImage();
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // The drawing position (5, 7) doubles to pixel (10, 14), and the 16-unit picture
            // covers 32 pixels, so it ends before (42, 46). Everything outside must stay
            // transparent.
            const bool inside = x >= 10 && x < 42 && y >= 14 && y < 46;
            if (inside) {
                ASSERT_EQ(canvas.pixel(x, y), expected.pixel(x - 10, y - 14)) << x << "," << y;
            } else {
                ASSERT_EQ(qAlpha(canvas.pixel(x, y)), 0) << x << "," << y;
            }
        }
}

TEST(ImageLists, ApplicationIconAtEverySize) {
    const QIcon icon = AppIcon();
    ASSERT_FALSE(icon.isNull());
    for (int size : {16, 32, 48, 256}) {
        SCOPED_TRACE(size);
        const QPixmap pm = icon.pixmap(QSize(size, size), 1.0);
        EXPECT_EQ(pm.size(), QSize(size, size));
        // At least half of the square has to be visible: 128 pixels at size 16.
        EXPECT_GE(VisiblePixels(pm.toImage()), size * size / 2);
    }
    // Small sizes get the simpler drawing, so the small picture is not a shrunken large one.
    const QImage small = icon.pixmap(QSize(16, 16), 1.0).toImage();
    const QImage shrunk = icon.pixmap(QSize(256, 256), 1.0)
                              .toImage()
                              .scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Both are brought to one format, so a difference comes from the pixels and not from how they
    // are stored.
    EXPECT_NE(small.convertToFormat(QImage::Format_ARGB32),
              shrunk.convertToFormat(QImage::Format_ARGB32));
}

TEST(ClearDot, IsTheExact807ByteTransparentGif) {
    const QByteArray gif = ClearDotBytes();
    // Fatal on a wrong size, because the checks below read at fixed offsets up to the last byte.
    ASSERT_EQ(gif.size(), 807);
    auto bytes = [&](int offset, std::initializer_list<int> expected) {
        int i = offset;
        for (int b : expected) {
            // Plain char may be signed, in which case 0xF7 would read as -9 and never equal the
            // expected value.
            EXPECT_EQ(static_cast<unsigned char>(gif.at(i)), b) << "offset " << i;
            ++i;
        }
    };
    EXPECT_EQ(gif.left(6), QByteArray("GIF89a"));
    bytes(6, {0x01, 0x00, 0x01, 0x00, 0xF7, 0x00, 0x00});
    bytes(13, {0x63, 0x63, 0x9C});
    // The checks leave no gap: 6 bytes, 7 more to offset 13, 3 to 16, this run to 781, then 8, 10
    // and 8, which ends at 807.
    for (int i = 16; i < 13 + 768; ++i) ASSERT_EQ(static_cast<unsigned char>(gif.at(i)), 0xFF) << i;
    bytes(781, {0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00});
    bytes(789, {0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00});
    bytes(799, {0x08, 0x04, 0x00, 0x01, 0x04, 0x04, 0x00, 0x3B});

    QImage image;
    ASSERT_TRUE(image.loadFromData(gif, "GIF"));
    EXPECT_EQ(image.size(), QSize(1, 1));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    QFile resource(ClearDotResourcePath());
    EXPECT_TRUE(resource.exists());
}

TEST(LogoAnimation, MoviesForBothPixelRatiosLoopThroughFrames) {
    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        QMovie movie(LogoAnimationResourcePath(ratio));
        ASSERT_TRUE(movie.isValid());
        EXPECT_GE(movie.frameCount(), 8);
        ASSERT_TRUE(movie.jumpToFrame(0));
        // Kept in a fixed format, as the later frames are, so that frames are compared by their
        // pixels.
        const QImage first = movie.currentImage().convertToFormat(QImage::Format_ARGB32);
        // The movie for ratio 2 has twice the width and height in pixels.
        EXPECT_EQ(first.size(), LogoAnimationSize() * (ratio > 1 ? 2 : 1));
        // Every later frame moves the mark on; none repeats the first.
        for (int frame = 1; frame < movie.frameCount(); ++frame) {
            // Each frame is compared with the first one, not with its neighbour.
            ASSERT_TRUE(movie.jumpToNextFrame()) << frame;
            EXPECT_NE(movie.currentImage().convertToFormat(QImage::Format_ARGB32), first) << frame;
        }
    }
    EXPECT_NE(LogoAnimationResourcePath(1.0), LogoAnimationResourcePath(2.0));
}

TEST(LogoAnimation, PlaysWhileActiveRestsOnTheStillMarkAndReportsClicks) {
    LogoAnimation logo;
    logo.resize(27, 27);
    logo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&logo));
    EXPECT_EQ(logo.sizeHint(), LogoAnimationSize());
    EXPECT_FALSE(logo.IsActive());
    EXPECT_NE(logo.Movie()->state(), QMovie::Running);

    // Attached before the animation starts, so the first frame changes are counted too.
    QSignalSpy frames(logo.Movie(), &QMovie::frameChanged);
    logo.SetActive(true);
    EXPECT_TRUE(logo.IsActive());
    EXPECT_EQ(logo.Movie()->state(), QMovie::Running);
    // Several frame changes show that the movie really advances, which its Running state alone
    // does not.
    QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 3, 5000);

    logo.SetActive(false);
    EXPECT_EQ(logo.Movie()->state(), QMovie::NotRunning);
    // Stopping must also rewind, or the logo would rest on whichever frame it had reached.
    EXPECT_EQ(logo.Movie()->currentFrameNumber(), 0);

    QSignalSpy clicks(&logo, &LogoAnimation::clicked);
    QTest::mouseClick(&logo, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks.count(), 1);
    QTest::mouseClick(&logo, Qt::RightButton, {}, QPoint(10, 10));
    // Still 1: the right click must not be reported.
    EXPECT_EQ(clicks.count(), 1);
}

TEST(BlockSound, BuzzIsAShortMono16BitWaveBesideTheProgram) {
    QFile file(testsupport::programDir() + QStringLiteral("/Sounds/buzz.wav"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QByteArray wav = file.readAll();
    // The fixed offsets below read up to byte 43, so a shorter file must stop the test here.
    ASSERT_GE(wav.size(), 44);
    EXPECT_EQ(wav.mid(0, 4), QByteArray("RIFF"));
    EXPECT_EQ(wav.mid(8, 8), QByteArray("WAVEfmt "));
    const auto* d = reinterpret_cast<const uchar*>(wav.constData());
    EXPECT_EQ(qFromLittleEndian<quint16>(d + 20), 1);  // PCM
    EXPECT_EQ(qFromLittleEndian<quint16>(d + 22), 1);  // mono
    EXPECT_EQ(qFromLittleEndian<quint32>(d + 24), 22050u);
    EXPECT_EQ(qFromLittleEndian<quint16>(d + 34), 16);
    EXPECT_EQ(wav.mid(36, 4), QByteArray("data"));
    const quint32 dataBytes = qFromLittleEndian<quint32>(d + 40);
    // Each mono sample takes 2 bytes, so the limits of 0.2 and 0.5 seconds stand for 8820 and
    // 22050 bytes of sound.
    const double seconds = dataBytes / 2.0 / 22050.0;
    EXPECT_GT(seconds, 0.2);
    EXPECT_LT(seconds, 0.5);
    // Not silence: the peak is a fair share of full scale.
    int peak = 0;
    // Goes through the samples after the 44-byte header, 2 bytes at a time. Each is widened to int
    // before qAbs, since -32768 has no positive counterpart in 16 bits.
    for (quint32 i = 44; i + 1 < 44 + dataBytes; i += 2)
        peak = qMax(peak, qAbs(int(qFromLittleEndian<qint16>(d + i))));
    // Full scale is 32767, so the loudest sample has to reach about a quarter of it.
    EXPECT_GT(peak, 8000);
}

}  // namespace
