#pragma once

class QWidget;

namespace platform {

// Lets the image a page view draws into go while the view is hidden (a background tab, a
// minimised window) and makes it again when the view is shown; the page itself is not touched.
void ReleaseImageWhileHidden(QWidget* view);

}  // namespace platform
