#pragma once

// What the web engine's helper processes need from their environment, set before the
// engine starts them. On Linux, with the engine's sandbox on, they read the font
// configuration before the sandbox closes the file system to them (see FontconfigWarmup).
namespace EngineHelpers {

// `sandboxOn`: the engine's sandbox is on (it is off as root, or when asked).
void prepare(bool sandboxOn);

} // namespace EngineHelpers
