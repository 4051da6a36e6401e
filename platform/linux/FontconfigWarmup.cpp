// Loaded into the web engine's helper processes (through LD_PRELOAD, set by EngineHelpers):
// it reads the font configuration as each helper starts, before the engine's sandbox
// closes the file system to it. A renderer, forked later from the sandboxed zygote, inherits
// the configuration read here; without it, it would try to read /etc/fonts inside the
// sandbox, fail, say "Fontconfig error: Cannot load default config file" on standard error
// and fall back to fontconfig's built-in configuration.

#include <fontconfig/fontconfig.h>

namespace {

struct Warmup {
    Warmup() { FcInit(); }
};

const Warmup warmup;

} // namespace
