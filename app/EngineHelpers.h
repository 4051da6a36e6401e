#pragma once

// What the web engine's helper processes need from their environment, set before the
// engine starts them. On Linux, with the engine's sandbox on, they read the font
// configuration before the sandbox closes the file system to them (see FontconfigWarmup).
namespace EngineHelpers {

// `sandboxOn`: the engine's sandbox is on (it is off as root, or when asked).
void prepare(bool sandboxOn);

// The engine refuses to run with its sandbox on for this user (root, on Linux).
bool sandboxRefused();

// The machine has a graphics device that Qt and the engine can draw with (on Linux, a DRM
// render node; Windows always has one).
bool graphicsDevice();

} // namespace EngineHelpers
