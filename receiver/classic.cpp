// The program's decoder run for the tools: on the headless machine, its input handed over
// as a read-only memory file of the emulated DOS, so that nothing touches the disk or
// depends on the working folder.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "audio/voc_writer.h"
#include "platform/conio/conio.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "platform/gxkit/gxkit.h"
#include "platform/vga/vga.h"
#include "receiver/receiver.h"
#include "src/decode/pix_bw64.h"
#include "src/decode/pix_stuf.h"
#include "src/qv.h"

namespace receiver {

namespace {

constexpr char input_name[] = "INPUT.VOC";

Window window_from_screen() {
    const vga::Screen& screen = vga::screen();
    Window window;
    for (int y = 0; y < Window::size; ++y) {
        const auto row = screen.pixels.begin() + (demod::window_top + y) * screen.width;
        std::copy_n(row + demod::window_left, Window::size,
                    window.entries.begin() + y * Window::size);
    }
    window.palette = screen.dac;
    return window;
}

// The decoder reads FILE_NAME: the input is that name in the DOS's root, added by `mount`.
template <typename Mount>
std::optional<Window> decode_input(Mount mount, const Settings& settings, std::string& error) {
    fresh_machine();
    start_decoder(settings);
    mount(input_name);
    std::snprintf(qv::FILE_NAME, sizeof qv::FILE_NAME, "%s", input_name);
    qv::pix64();
    dos::remove_memory_files();
    Window window = window_from_screen();
    if (window.painted()) return window;
    error = "nothing was decoded";
    return std::nullopt;
}

} // namespace

void fresh_machine() {
    dos::reset();
    gx::reset();
    bgi::reset();
    conio::reset();
    vga::reset();
    vga::set_mode(640, 480);
    bgi::settextjustify(bgi::LEFT_TEXT, bgi::BOTTOM_TEXT);
}

void start_decoder(const Settings& settings) {
    qv::sync = int16_t(settings.sync);
    qv::black = int16_t(settings.black);
    qv::increment = int16_t(settings.contrast);
    qv::horiz_pulse = 0;
    qv::vert_pulse = 0;
    qv::skipping = 0;
    qv::pixel_on_off = 1;
    qv::n6 = qv::n9 = qv::timep = qv::timen = 0;
}

// The voice file is made as the decoder reads it, a block ahead, never whole.
std::optional<Window> decode_classic(const audio_input::Pull& pull, unsigned rate,
                                     const Settings& settings, std::string& error) {
    audio_input::VocStream voc(pull, rate);
    if (voc.empty()) {
        error = "no sound";
        return std::nullopt;
    }
    return decode_input(
        [&](const char* name) {
            dos::add_streamed_file(
                name, [&voc](uint8_t* out, size_t count) { return voc.read(out, count); });
        },
        settings, error);
}

std::optional<Window> decode_classic(std::span<const uint8_t> samples, unsigned rate,
                                     const Settings& settings, std::string& error) {
    return decode_classic(audio_input::pull_from(samples), rate, settings, error);
}

std::optional<Window> decode_classic(const std::filesystem::path& voc, const Settings& settings,
                                     std::string& error) {
    std::FILE* readable = std::fopen(voc.c_str(), "rbe");
    if (!readable) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::fclose(readable);
    return decode_input([&](const char* name) { dos::add_host_file(name, voc.string()); }, settings,
                        error);
}

} // namespace receiver
