#include "platform/version.h"

namespace platform {
const char* version() { return QV8_VERSION; } // the project's version, set by CMake
} // namespace platform
