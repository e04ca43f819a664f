#pragma once

class QWidget;

namespace platform {

// Lets the pictures of a page view go while the view is hidden (a background tab, a minimised
// window) and makes them again when the view is shown; the page keeps running, with its state,
// its forms and its scroll position.
void ReleaseImageWhileHidden(QWidget* view);

// On by default. Off, a hidden view keeps its engine's drawing surface (only the widget's own
// image still goes); views hidden from then on follow the switch.
void SetShrinkHiddenViews(bool on);
bool ShrinkHiddenViews();

}  // namespace platform
