#pragma once

#include <QString>

// The program's names, each said once: its title (the main window, the desktop's entries
// and notices), its English title, and the name the system knows it by (the command, the
// desktop entry, the translations, the state folder).
namespace ProgramName {

inline QString title()
{
    return QStringLiteral("Kestrova排名自动刷新器");
}
inline QString englishTitle()
{
    return QStringLiteral("Kestrova ranking refresher");
}
inline QString command()
{
    return QStringLiteral("kestrova-refresher");
}

} // namespace ProgramName
