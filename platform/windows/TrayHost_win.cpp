#include "TrayHost.h"

namespace TrayHost {

bool activatesWithSingleClick()
{
    // The Windows notification area sends double clicks.
    return false;
}

} // namespace TrayHost
