// The picture window as a value: its palette, its turn, and the robust demodulator's
// window, made without the machine.
#include <algorithm>

#include "platform/vga/vga.h"
#include "receiver/receiver.h"

namespace receiver {

bool Window::painted() const {
    // All-zero entries mean nothing was painted.
    return std::any_of(entries.begin(), entries.end(), [](uint8_t e) { return e != 0; });
}

// As the program's gray scale key sets it.
host::Palette gray_scale_palette() {
    host::Palette palette = vga::default_palette();
    // Entries 16..79 get the gray levels 0..63: entry 16 is {0,0,0} and entry 79 is {63,63,63}.
    // The other entries keep the default palette.
    for (uint8_t k = 0; k < 64; ++k)
        palette[16 + k] = {k, k, k};
    return palette;
}

Window first_line_on_top(const Window& window, bool keep_last) {
    // Only the rows of the line positions, two pixel rows each, are turned. Row y takes row (y +
    // 2) % rows, so y = 0 takes row 2 and y = rows - 2 takes row 0.
    constexpr int size = Window::size, rows = 2 * demod::line_positions;
    Window turned = window;
    for (int y = 0; y < rows; ++y) {
        const auto from = window.entries.begin() + (y + 2) % rows * size;
        std::copy_n(from, size, turned.entries.begin() + y * size);
    }
    // The last two rows are the position that came from the top.
    if (!keep_last)
        std::fill(turned.entries.begin() + (rows - 2) * size, turned.entries.begin() + rows * size,
                  0);
    return turned;
}

bool robust_takes_rate(double rate, std::string& error) {
    // Both ends of the range are accepted.
    if (rate >= demod::lowest_rate && rate <= demod::highest_rate) return true;
    error = "the robust demodulator takes " + std::to_string(int(demod::lowest_rate)) + " to " +
            std::to_string(int(demod::highest_rate)) + " samples a second";
    return false;
}

std::optional<Window> robust_picture(std::vector<uint8_t> entries) {
    Window window{std::move(entries), gray_scale_palette()};
    if (!window.painted()) return std::nullopt;
    return window;
}

} // namespace receiver
