// The adapter's screen memory in the current mode, and how the host gets to see it.
#include <chrono>

#include "platform/vga/adapter.h"
#include "platform/vga/ports.h"
#include "platform/vga/vga.h"

namespace vga {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFrameTime = std::chrono::milliseconds(16);

Clock::time_point last_shown;

} // namespace

Screen detail::the_screen;
using detail::the_screen;

void set_mode(int width, int height) {
    const bool graphics = width > 0 && height > 0;
    the_screen.width = graphics ? width : 0;
    the_screen.height = graphics ? height : 0;
    the_screen.pixels.assign(
        static_cast<size_t>(the_screen.width) * static_cast<size_t>(the_screen.height), 0);
    the_screen.changed = true;
    if (graphics) load_default_palette();
    host::set_display(the_screen.width, the_screen.height);
}

host::Frame frame() {
    return {the_screen.width, the_screen.height, the_screen.pixels.data(), &the_screen.dac};
}

bool write_png(const std::string& path) {
    return host::write_png(frame(), path);
}

// In text mode too: a program that still reads keys there must keep its window.
void refresh() {
    if (!the_screen.changed) return;
    const auto now = Clock::now();
    if (now - last_shown < kFrameTime) return;
    host::present(frame());
    the_screen.changed = false;
    last_shown = now;
}

void reset() {
    // Field by field: the screen memory keeps its allocation for the next mode set.
    the_screen.width = the_screen.height = 0;
    the_screen.pixels.clear();
    the_screen.dac = {};
    the_screen.changed = false;
    last_shown = Clock::time_point{};
    ports::reset_dac();
    reset_adapter();
}

} // namespace vga
