#pragma once

#include <QRect>

class QWidget;

// Places a top-level window by its outer (frame) rectangle, as the classic toolkits do:
// the client area is made smaller by the frame the window manager adds, once that frame
// is known, and from the start where an earlier window's frame was seen.
void setOuterGeometry(QWidget *window, const QRect &outer);
