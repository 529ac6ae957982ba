#include "platform/version.h"

namespace platform {
const char* version() { return "1.0.0"; }
} // namespace platform
