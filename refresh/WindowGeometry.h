#pragma once

#include <QRect>

class QWidget;

// Places a top-level window by its outer (frame) rectangle, as the classic toolkits do:
// the client area is made smaller by the frame the window manager adds, once that frame
// is known.
void setOuterGeometry(QWidget *window, const QRect &outer);
