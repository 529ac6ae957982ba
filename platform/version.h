// The version string the tools print for --version.
#pragma once

namespace platform {
const char* version();
} // namespace platform
