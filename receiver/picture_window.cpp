#include "receiver/picture_window.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <cstring>
#include <system_error>

#include "audio/voc_writer.h"
#include "dsp/robust.h"
#include "platform/graphics/graphics.h"
#include "platform/gxkit/gxkit.h"
#include "platform/host/host.h"
#include "platform/machine.h"
#include "platform/sbkit/voc.h"
#include "platform/vga/vga.h"
#include "receiver/publish.h"
#include "src/decode/pix_bw64.h"
#include "src/decode/pix_stuf.h"
#include "src/files/pcx_pix.h"
#include "src/qv.h"
#include "src/ui/util.h"

// After the DOS layer, whose O_ names the C library's macros would hide.
#include <fcntl.h>

namespace fs = std::filesystem;

namespace picture_window {

namespace {

// A private folder that is the current folder while it lives (the decoder and the PCX
// save work with DOS names in the current folder).
class WorkFolder {
  public:
    bool enter(std::string& error);
    const fs::path& path() const { return folder_; }
    ~WorkFolder();

  private:
    fs::path folder_;
    fs::path old_folder_;
};

// The window on the 640 x 480 screen.
constexpr int left = demod::window_left, top = demod::window_top, size = demod::window_size;

// The receiver's screen as start-up leaves it, in memory, and the decoder's carried
// state as at start-up, so that every decode starts alike.
void fresh_screen() {
    platform::reset();
    vga::set_mode(640, 480);
    bgi::settextjustify(bgi::LEFT_TEXT, bgi::BOTTOM_TEXT);
    qv::horiz_pulse = 0;
    qv::skipping = 0;
    qv::pixel_on_off = 1;
    qv::n6 = qv::n9 = qv::timep = qv::timen = 0;
}

bool write_png(const fs::path& path) {
    const vga::Screen& screen = vga::screen();
    std::vector<uint8_t> window;
    for (int y = top; y < top + size; ++y) {
        const auto row = screen.pixels.begin() + y * screen.width;
        window.insert(window.end(), row + left, row + left + size);
    }
    return host::write_png(host::Frame{size, size, window.data(), &screen.dac}, path.string());
}

// Through the receiver's own PCX save, which writes FILE_NAME in the current folder.
bool write_pcx(const fs::path& path, std::string& error) {
    static uint8_t work_area[10000];
    WorkFolder folder;
    if (!folder.enter(error)) return false;
    qv::gxtype = 37;
    gx::gxSetBuffer(work_area, sizeof work_area);
    std::snprintf(qv::FILE_NAME, sizeof qv::FILE_NAME, "OUT.PCX");
    qv::pcx_save();
    std::error_code ec;
    fs::copy_file(folder.path() / "OUT.PCX", path, fs::copy_options::overwrite_existing, ec);
    if (ec) error = "the picture could not be saved as PCX";
    return !ec;
}

} // namespace

bool WorkFolder::enter(std::string& error) {
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "qv8-XXXXXX").string();
    if (ec || !mkdtemp(pattern.data())) {
        error = "cannot make a temporary folder";
        return false;
    }
    folder_ = pattern;
    old_folder_ = fs::current_path(ec);
    if (!ec) fs::current_path(folder_, ec);
    if (ec) {
        error = ec.message();
        old_folder_.clear();
    }
    return !ec;
}

WorkFolder::~WorkFolder() {
    std::error_code ec;
    if (!old_folder_.empty()) fs::current_path(old_folder_, ec);
    if (!folder_.empty()) fs::remove_all(folder_, ec);
}

// The decoder reads FILE_NAME (a DOS name of up to 13 characters) from the current
// folder: the input is linked into a private folder under a name that fits.
void paint(std::span<const uint8_t> entries) {
    fresh_screen();
    qv::toggle_gray_scale();
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (const uint8_t entry = entries[size_t(y * size + x)])
                bgi::putpixel(left + x, top + y, entry);
}

void turn_to_line_position(int first, bool keep_last) {
    vga::Screen& screen = vga::screen();
    constexpr int rows = 2 * demod::line_positions;
    std::vector<uint8_t> window(size_t(rows * size));
    for (int y = 0; y < rows; ++y) {
        const auto from = screen.pixels.begin() + (top + (y + 2 * first) % rows) * screen.width;
        std::copy(from + left, from + left + size, window.begin() + y * size);
    }
    if (!keep_last) std::fill(window.end() - 2 * size, window.end(), 0);
    for (int y = 0; y < rows; ++y)
        std::copy(window.begin() + y * size, window.begin() + (y + 1) * size,
                  screen.pixels.begin() + (top + y) * screen.width + left);
}

bool decode(const fs::path& voc, std::string& error) {
    std::error_code ec;
    const fs::path whole = fs::absolute(voc, ec);
    WorkFolder folder;
    if (!folder.enter(error)) return false;
    fs::create_symlink(whole, folder.path() / "INPUT.VOC", ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    fresh_screen();
    std::snprintf(qv::FILE_NAME, sizeof qv::FILE_NAME, "INPUT.VOC");
    qv::pix64();
    return true;
}

bool decode_samples(std::span<const uint8_t> samples, unsigned rate, std::string& error) {
    WorkFolder folder;
    if (!folder.enter(error)) return false;
    const fs::path voc = folder.path() / "input.voc";
    audio_input::VocWriter writer;
    if (writer.open(voc, rate)) writer.add(samples.data(), samples.size());
    if (!writer.close()) { // also false when it could not be opened
        error = "cannot write a temporary file";
        return false;
    }
    return decode(voc, error);
}

// The picture as the format writes it, through a file in memory.
static bool encode(Format format, std::vector<uint8_t>& bytes, std::string& error) {
    const int fd = memfd_create("qv8-picture", MFD_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    bool encoded = format == Format::png ? write_png(path) : write_pcx(path, error);
    const off_t size = lseek(fd, 0, SEEK_END);
    bytes.resize(size_t(std::max<off_t>(size, 0)));
    encoded = encoded && size > 0 && pread(fd, bytes.data(), bytes.size(), 0) == ssize_t(size);
    close(fd);
    if (!encoded && error.empty()) error = "the picture could not be encoded";
    return encoded;
}

bool save(fs::path& target, Format format, bool keep_existing, std::string& error) {
    std::vector<uint8_t> bytes;
    return encode(format, bytes, error) && receiver::publish(bytes, target, keep_existing, error);
}

} // namespace picture_window

namespace picture_window {

bool robust_takes_rate(double rate, std::string& error) {
    if (rate >= demod::lowest_rate && rate <= demod::highest_rate) return true;
    error = "the robust demodulator takes " + std::to_string(int(demod::lowest_rate)) + " to " +
            std::to_string(int(demod::highest_rate)) + " samples a second";
    return false;
}

bool paint_robust(std::span<const uint8_t> samples, double rate, std::string& error) {
    if (!robust_takes_rate(rate, error)) return false;
    if (samples.empty()) {
        error = "no sound";
        return false;
    }
    paint(demod::robust_window(samples, rate, {qv::sync, qv::black, qv::increment}));
    return true;
}

} // namespace picture_window
