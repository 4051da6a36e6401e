#include "EngineHelpers.h"

namespace EngineHelpers {

// The engine's helpers on Windows read fonts through the system: nothing to prepare.
void prepare(bool)
{
}

// An administrator's engine still runs with its sandbox.
bool sandboxRefused()
{
    return false;
}

// Windows always offers Direct3D (in software at worst), which Qt and the engine draw with.
bool graphicsDevice()
{
    return true;
}

} // namespace EngineHelpers
