#pragma once

#include <QIcon>

// The program's icon, from the pictures built into it (every size from 16 to 256 pixels).
namespace AppIcon {

// The sizes the program carries a picture of.
inline constexpr int Sizes[] = { 16, 32, 48, 64, 128, 256 };

QIcon application();
// The same with a small warning mark in its lower right corner, at every size: refreshing
// has failed again and again.
QIcon withWarning();

} // namespace AppIcon
