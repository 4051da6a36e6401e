#pragma once

#include <QRect>

class QWidget;

// Places a top-level window by its outer (frame) rectangle, as the classic toolkits do:
// the client area is made smaller by the frame the window manager adds, once that frame
// is known, and from the start where an earlier window's frame was seen.
void setOuterGeometry(QWidget *window, const QRect &outer);

// Where a window of outer size `wanted` goes on a screen whose free area (the panels left
// out) is `available`: as large as wanted where it fits, smaller where the screen is, and
// centred in it.
QRect centredWithin(const QRect &available, const QSize &wanted);
