// Small fixtures shared by the unit tests.
#pragma once
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "platform/host/host.h"
#include "platform/machine.h"
#include "platform/vga/vga.h"

namespace test_support {

inline std::vector<uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A text file's contents; empty when it cannot be read.
inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes a text file, making its folder first when the name has one.
inline void write_text(const std::filesystem::path& path, const std::string& text = "") {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

#ifdef QV8_DATA_STAGE
// A data file as the build staged it (driver files, the title picture).
inline std::filesystem::path staged(const std::string& name) {
    return std::filesystem::path(QV8_DATA_STAGE) / name;
}
#endif

// The in-memory host in the working 640 x 480 mode with the default palette, and text
// justified as the main screen leaves it.
inline void headless_screen() {
    platform::reset();
    vga::set_mode(640, 480);
    bgi::settextjustify(bgi::LEFT_TEXT, bgi::BOTTOM_TEXT);
}

// The screen's pixel at (x, y), to read or to set.
inline uint8_t& pixel(int x, int y) {
    vga::Screen& s = vga::screen();
    return s.pixels[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)];
}

inline void fill_screen(uint8_t value) {
    std::fill(vga::screen().pixels.begin(), vga::screen().pixels.end(), value);
}

// The headless screen with every pixel set to fill.
inline void filled_screen(uint8_t fill) {
    headless_screen();
    fill_screen(fill);
}

// The pixels of a rectangle, edges included, row by row.
inline std::vector<uint8_t> area(int left, int top, int right, int bottom) {
    std::vector<uint8_t> out;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            out.push_back(pixel(x, y));
    return out;
}

// A fresh empty folder that is the emulated DOS's root for the lifetime of the object: the
// program finds its files there, and the process's working folder is left alone.
class DosRoot {
  public:
    DosRoot() {
        char pattern[] = "/tmp/qv8-test-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
        path_ = pattern;
        old_root_ = dos::root();
        dos::set_root(path_.string());
    }
    ~DosRoot() {
        dos::set_root(old_root_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    DosRoot(const DosRoot&) = delete;
    DosRoot& operator=(const DosRoot&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
    std::string old_root_;
};

// A DosRoot that is the current directory too, for tests that still name their own files
// relative to it.
class TempFolder : public DosRoot {
  public:
    TempFolder() : old_(std::filesystem::current_path()) { std::filesystem::current_path(path()); }
    ~TempFolder() { std::filesystem::current_path(old_); }

  private:
    std::filesystem::path old_;
};

// A disk that fills up after so many bytes of a file.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, old_handler_);
    }

  private:
    rlimit old_{};
    sighandler_t old_handler_;
};

} // namespace test_support
