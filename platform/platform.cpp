// The platform library's version string, shown in the closing notice and by the tools.
namespace platform {
const char* version() { return "1.0.0"; }
} // namespace platform
