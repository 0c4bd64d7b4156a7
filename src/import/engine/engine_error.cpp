#include "import/engine/engine_error.h"

namespace zv::engine {

// Forwards to rt::raise with the engine's subsystem name; a negative OS code is clamped to 0
// before it is converted to unsigned.
void raiseDb(rt::GenCode code, const char* operation, std::string description,
             const std::string& fileName, int osCode) {
    rt::raise(code, kSubsystem, operation, std::move(description), fileName,
              static_cast<uint32_t>(osCode < 0 ? 0 : osCode));
}

}  // namespace zv::engine
