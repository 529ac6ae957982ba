#include "platform/version.h"

namespace platform {
// The project's version, set by CMake.
const char* version() {
    return QV8_VERSION;
}
} // namespace platform
