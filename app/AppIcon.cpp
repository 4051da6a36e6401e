#include "AppIcon.h"

// The pictures live in a static library; nothing else refers to them, so the linker would
// leave them out unless they are initialised by name. Outside any namespace, as the macro
// requires.
static void initIconResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace AppIcon {

QIcon application()
{
    static const bool initialised = (initIconResources(), true);
    Q_UNUSED(initialised);
    QIcon icon;
    for (int size : Sizes)
        icon.addFile(QStringLiteral(":/icons/kestrova-refresher-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace AppIcon
