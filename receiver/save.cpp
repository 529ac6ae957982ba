// The picture window as a file: PNG as the host writes screenshots (with what was measured
// on it as text), PCX through the program's own save into a writable memory file, so the
// bytes are the program's.
#include <algorithm>
#include <cstdio>

#include "platform/dos/dos.h"
#include "platform/gxkit/gxkit.h"
#include "platform/vga/vga.h"
#include "receiver/publish.h"
#include "receiver/receiver.h"
#include "src/files/pcx_pix.h"
#include "src/qv.h"

namespace receiver {

namespace {

// The memory file the program's own save writes to. FILE_NAME is set to it, and the bytes are read
// back under the same name.
constexpr char output_name[] = "OUT.PCX";
constexpr int vesa_display_type = 37; // as the program chooses for the VESA driver

// Pixel values pass through unchanged as palette entries, and each text pair becomes a chunk.
std::vector<uint8_t> png_bytes(const Window& window, const Text& text) {
    return host::png_bytes(
        host::Frame{Window::size, Window::size, window.entries.data(), &window.palette}, text);
}

// Resets the machine, then copies each of the 257 rows into the screen at the window's place: row
// y starts at (window_top + y) * width + window_left. The palette goes into the DAC, so the save
// reads the window's own colours.
void show_on_screen(const Window& window) {
    fresh_machine();
    vga::Screen& screen = vga::screen();
    for (int y = 0; y < Window::size; ++y)
        std::copy_n(window.entries.begin() + y * Window::size, Window::size,
                    screen.pixels.begin() + (demod::window_top + y) * screen.width +
                        demod::window_left);
    screen.dac = window.palette;
}

std::vector<uint8_t> pcx_bytes(const Window& window) {
    // A static 10000-byte work buffer that is handed to the toolkit.
    static uint8_t work_area[10000];
    show_on_screen(window);
    qv::gxtype = vesa_display_type;
    gx::gxSetBuffer(work_area, sizeof work_area);
    std::snprintf(qv::FILE_NAME, sizeof qv::FILE_NAME, "%s", output_name);
    dos::add_memory_file(output_name, {}, dos::MemoryAccess::writable);
    qv::pcx_save();
    // A nonzero retcode from the save gives no bytes, which save reports as a picture that could
    // not be encoded.
    std::vector<uint8_t> bytes =
        qv::retcode == 0 ? dos::memory_file_bytes(output_name) : std::vector<uint8_t>();
    // Removed whether or not the save worked, so the next call starts without OUT.PCX.
    dos::remove_memory_files();
    return bytes;
}

} // namespace

Measures measures_of(const demod::Picture& measured) {
    if (!measured.locked) return {"-", "-", "-", "-"};
    const auto formatted = [](const char* format, double value) {
        char text[32];
        std::snprintf(text, sizeof text, format, value);
        return std::string(text);
    };
    // For example, SNR 12.34 gives "12.3", an offset of 5 gives "+5.0", and a clock error of -3.6
    // gives "-4".
    return {formatted("%.1f", measured.snr_db), formatted("%+.1f", measured.offset_hz),
            formatted("%+.0f", measured.clock_ppm), measured.header ? "yes" : "no"};
}

Text measured_text(const demod::Picture& measured) {
    // Without a lock the PNG gets no text chunks, rather than "-" values.
    if (!measured.locked) return {};
    const Measures m = measures_of(measured);
    return {{"SNR", m.snr_db + " dB"},
            {"Frequency Offset", m.offset_hz + " Hz"},
            {"Clock Error", m.clock_ppm + " ppm"},
            {"Calibration Header", m.header}};
}

std::vector<uint8_t> encode(const Window& window, Format format, const Text& text) {
    // Any format other than png is written as PCX.
    return format == Format::png ? png_bytes(window, text) : pcx_bytes(window);
}

bool save(const Window& window, std::filesystem::path& target, Format format, bool keep_existing,
          std::string& error, const Text& text) {
    const std::vector<uint8_t> bytes = encode(window, format, text);
    // Nothing reaches the disk when encoding gave no bytes.
    if (bytes.empty()) {
        error = "the picture could not be encoded";
        return false;
    }
    return publish(bytes, target, keep_existing, error);
}

} // namespace receiver
