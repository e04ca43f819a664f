#pragma once

// The program's own pictures: the numbered picture lists the windows draw from (tab images,
// zone and status pictures, close buttons, address bar, tool bar, favorites and views), the
// application icon, the activity logo and the clear-dot GIF. The pictures are SVG drawings
// in the resources, rendered at the size and device pixel ratio they are asked for, so they
// stay sharp on high-DPI screens.

#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

#include <optional>

class QMovie;
class QPainter;

// The fixed picture numbers of each list.
namespace TabImage {
constexpr int Loading = 0;
constexpr int Progress1 = 1;   // progress below 20 %
constexpr int Progress2 = 2;   // below 40 %
constexpr int Progress3 = 3;   // below 60 %
constexpr int Progress4 = 4;   // below 80 %
constexpr int Progress5 = 5;   // below 100 %
constexpr int Progress6 = 6;   // 100 %
constexpr int Complete = 7;    // a finished page when site icons are off
constexpr int UnseenMark = 8;  // drawn over a tab's picture while its content is unseen
constexpr int Locked = 9;
constexpr int Count = 10;  // site icons and the application icon are added after these
}  // namespace TabImage

namespace ZoneImage {
constexpr int MyComputer = 0;  // zone pictures sit at the zone's number
constexpr int LocalIntranet = 1;
constexpr int Trusted = 2;
constexpr int Internet = 3;
constexpr int Restricted = 4;
constexpr int Padlock = 5;
constexpr int PrivacyWarning = 6;
constexpr int PopupBlocked = 7;
constexpr int Count = 8;
}  // namespace ZoneImage

namespace CloseImage {
constexpr int CloseTab = 0;
constexpr int CloseAll = 1;
constexpr int Count = 2;
}  // namespace CloseImage

namespace Close12Image {
constexpr int Close = 0;
constexpr int CloseHot = 1;
constexpr int Count = 2;
}  // namespace Close12Image

namespace AddressImage {
constexpr int Page = 0;
constexpr int Go = 1;
constexpr int DropDown = 2;
constexpr int Count = 3;  // the system's page icon is added after these
}  // namespace AddressImage

// Tool-bar pictures are numbered by button id; 24 to 26 are free slots (null icons).
namespace ToolImage {
constexpr int New = 0;
constexpr int Open = 1;
constexpr int Back = 2;
constexpr int Forward = 3;
constexpr int Stop = 4;
constexpr int Refresh = 5;
constexpr int Home = 6;
constexpr int Search = 7;
constexpr int Favorites = 8;
constexpr int AddFavorite = 9;
constexpr int SidePanel = 10;
constexpr int Mail = 11;
constexpr int TextSize = 12;
constexpr int Print = 13;
constexpr int ViewSource = 14;
constexpr int LoadImages = 15;
constexpr int FullScreen = 16;
constexpr int Find = 17;
constexpr int Save = 18;
constexpr int StopAll = 19;
constexpr int RefreshAll = 20;
constexpr int Security = 21;
constexpr int OrganizeFavorites = 22;
constexpr int NewFolder = 23;
constexpr int Cut = 27;
constexpr int Copy = 28;
constexpr int Paste = 29;
constexpr int Blocking = 30;
constexpr int Count = 31;
}  // namespace ToolImage

namespace FavImage {
constexpr int Favorite = 0;
constexpr int View = 1;
constexpr int Folder = 2;
constexpr int Count = 3;
}  // namespace FavImage

enum class ImageListId {
    Tabs,              // ilTabs
    Zones,             // ilZones
    Close,             // ilClose
    Close12,           // ilClose12
    AddressBar,        // ilAddressBar
    AddressBarHot,     // ilAddressBarHot
    Images16,          // ilImages16
    Images16Hot,       // ilImages16Hot
    Images16Disabled,  // ilImages16Disabled
    FavKG,             // ilFavKG
};

// The list id for a list's component name ("ilTabs", "ilZones", ...); none for other names.
std::optional<ImageListId> ImageListIdFromName(const QString& name);

// A numbered list of same-sized pictures. The program appends pictures at run time (site
// icons and the application icon to the tab list), so the list is an ordinary value.
class ImageList {
public:
    ImageList() = default;
    explicit ImageList(QSize imageSize) : size_(imageSize) {}

    QSize ImageSize() const { return size_; }
    int Count() const { return static_cast<int>(icons_.size()); }
    // The picture at index; a null icon outside the list or for a free slot.
    QIcon Icon(int index) const;
    // The picture at the list's size for a screen of the given device pixel ratio: the pixmap
    // has ImageSize() * dpr real pixels and reports that ratio.
    QPixmap Pixmap(int index, qreal devicePixelRatio, QIcon::Mode mode = QIcon::Normal) const;
    // Draws the picture at (x, y) at the list's size, sharp on the painter's device.
    void Draw(QPainter* painter, int x, int y, int index, QIcon::Mode mode = QIcon::Normal) const;
    // Appends a picture and returns its index.
    int Add(const QIcon& icon);
    void Clear() { icons_.clear(); }

private:
    QSize size_{16, 16};
    QList<QIcon> icons_;
};

// A fresh copy of one of the program's lists with its fixed pictures.
ImageList LoadImageList(ImageListId id);

// The application icon (window, tray, confirmation box, default page icon); a simpler drawing
// serves the small sizes.
QIcon AppIcon();

// The clear-dot GIF (807 bytes, a transparent 1 x 1 picture) served for blocked images.
QString ClearDotResourcePath();
QByteArray ClearDotBytes();

// The activity logo animation for a screen of the given device pixel ratio.
QString LogoAnimationResourcePath(qreal devicePixelRatio);
QSize LogoAnimationSize();

// The activity logo: shows the mark at rest and plays the animation while active. A click
// emits clicked().
class LogoAnimation : public QWidget {
    Q_OBJECT
public:
    explicit LogoAnimation(QWidget* parent = nullptr);
    ~LogoAnimation() override;

    void SetActive(bool active);
    bool IsActive() const { return active_; }
    // The movie in use (its frames follow the screen's pixel ratio).
    QMovie* Movie() const { return movie_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void LoadMovie(qreal devicePixelRatio);

    QMovie* movie_ = nullptr;  // a child of this widget
    qreal movieRatio_ = 0;
    bool active_ = false;
    bool pressed_ = false;
};
