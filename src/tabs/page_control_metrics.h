#pragma once

#include <QColor>

// The strip's measures, shared by its layout, its drawing and its mouse handling.
namespace pagecontrol {

// Space around a tab's contents.
inline constexpr int kTextGap = 5;   // before the image and between image and text
inline constexpr int kTrailGap = 6;  // after the text
inline constexpr int kMargin = 2;    // around the rows; room for the 2-pixel shift of the fill
inline constexpr int kVerticalTextRoom = 16;
inline constexpr int kDragThreshold = 3;
inline constexpr int kHintShowTime = 10000;

inline const QColor kActiveTabColor(255, 255, 204);

}  // namespace pagecontrol
