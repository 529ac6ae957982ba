// Writing a screen rectangle as a version 5, 256-colour PCX file. The file is built beside
// the target and renamed over it only when complete; a memory file is written in place.
#include "platform/dos/dos.h"
// dos.h before the system headers: their O_ macros would hide its open modes.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/gxkit/internal.h"
#include "platform/host/host.h"
#include "platform/vga/vga.h"

namespace gx {
namespace {

constexpr char kTempPrefix[] = "QV8PCX.";
constexpr size_t kTempSuffix = 6; // as mkstemp makes it

bool is_temporary_name(const std::string& name) {
    const size_t prefix = sizeof kTempPrefix - 1;
    return name.size() == prefix + kTempSuffix && name.compare(0, prefix, kTempPrefix) == 0 &&
           std::all_of(name.begin() + prefix, name.end(),
                       [](unsigned char c) { return std::isalnum(c); });
}

// A save holds a lock on its temporary file while it runs, so one that can be locked was
// left by a save that was killed: remove it.
void remove_dead_temporaries(const std::string& dir) {
    DIR* folder = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!folder) return;
    while (const dirent* entry = ::readdir(folder)) {
        if (!is_temporary_name(entry->d_name)) continue;
        const std::string path = dir + entry->d_name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(folder);
}

std::string random_temporary_name(const std::string& dir) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 random(std::random_device{}());
    std::string path = dir + kTempPrefix;
    for (size_t i = 0; i < kTempSuffix; ++i)
        path += letters[random() % (sizeof letters - 1)];
    return path;
}

// Gives an unnamed file the name path; false when something has it (EEXIST) or it cannot.
bool link_as(int fd, const std::string& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
           ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
}

// Gives an unnamed file a name beside the target.
bool link_unnamed(int fd, const std::string& dir, std::string& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = random_temporary_name(dir);
        if (link_as(fd, path)) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

// The picture is built in a file of its own beside the target, which takes the target's
// place only when complete. That file has no name until then where the file system allows
// it, so a save that is killed leaves nothing; elsewhere it is a locked QV8PCX.* file,
// removed again unless committed, and removed by the next save if the save was killed.
class TempFile {
  public:
    explicit TempFile(const std::string& target) : target_(target) {
        const size_t slash = target.rfind('/');
        dir_ = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
        remove_dead_temporaries(dir_);
        fd_ = ::open(dir_.empty() ? "." : dir_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            path_ = dir_ + kTempPrefix + std::string(kTempSuffix, 'X');
            fd_ = mkostemp(path_.data(), O_CLOEXEC);
            named_ = fd_ >= 0;
        }
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~TempFile() {
        if (named_ && !committed_) ::unlink(path_.c_str());
        if (fd_ >= 0) ::close(fd_);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool created() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // Gives the file the target's permissions (a new file the usual ones) and puts it in
    // the target's place. An unnamed file takes a free target's name at once, so that
    // nothing is left at any moment; one that replaces a file is named first, then renamed.
    bool commit() {
        if (fchmod(fd_, target_mode()) != 0 || fsync(fd_) != 0) return false;
        if (!named_ && link_as(fd_, target_)) return committed_ = true;
        if (!named_) named_ = link_unnamed(fd_, dir_, path_);
        if (!named_ || std::rename(path_.c_str(), target_.c_str()) != 0) return false;
        committed_ = true;
        return true;
    }

  private:
    mode_t target_mode() const {
        struct stat st;
        if (::stat(target_.c_str(), &st) == 0) return st.st_mode & 07777;
        const mode_t mask = umask(0);
        umask(mask);
        return 0666 & ~mask;
    }

    std::string target_, dir_, path_;
    int fd_ = -1;
    bool named_ = false;
    bool committed_ = false;
};

// Writes all of the bytes or fails: to a Linux file, or through a DOS handle.
using WriteAll = std::function<bool(const uint8_t* bytes, unsigned count)>;

WriteAll to_descriptor(int fd) {
    return [fd](const uint8_t* bytes, unsigned count) {
        for (unsigned done = 0; done < count;) {
            const ssize_t n = ::write(fd, bytes + done, count - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += unsigned(n);
        }
        return true;
    };
}

WriteAll to_dos_handle(int handle) {
    return [handle](const uint8_t* bytes, unsigned count) {
        return dos::write(handle, bytes, count) == int(count);
    };
}

// Output gathered in the work area; the first failure sticks.
class FileWriter {
  public:
    explicit FileWriter(WriteAll write_all) : write_all_(std::move(write_all)) {}

    void put(uint8_t byte) {
        if (pos_ == area_.size) flush();
        area_.data[pos_++] = byte;
    }
    void put(const uint8_t* bytes, size_t n) {
        for (size_t i = 0; i < n; ++i)
            put(bytes[i]);
    }
    bool finish() {
        flush();
        return ok_;
    }

  private:
    void flush() {
        if (ok_ && pos_ > 0) ok_ = write_all_(area_.data, pos_);
        pos_ = 0;
    }

    WriteAll write_all_;
    const detail::WorkArea& area_ = detail::work_area();
    unsigned pos_ = 0;
    bool ok_ = true;
};

PCXHEADER make_header(int width, int height, const std::vector<uint8_t>& dac) {
    const vga::Screen& screen = vga::screen();
    PCXHEADER h{};
    h.manuf = 10;
    h.hard = 5;
    h.encod = 1;
    h.bitpx = 8;
    h.x2 = uint16_t(width - 1);
    h.y2 = uint16_t(height - 1);
    h.hres = h.vres = 72;
    for (int i = 0; i < 48; ++i)
        h.clrma[i] = host::dac_to_8bit(dac[i]);
    h.nplanes = 1;
    h.bplin = uint16_t(width + width % 2);
    h.palinfo = 1;
    h.shres = uint16_t(screen.width);
    h.svres = uint16_t(screen.height);
    return h;
}

// One line: runs of up to 63 equal bytes; a single byte is written as it is unless its
// two top bits would make it look like a run count.
void encode_line(FileWriter& out, const uint8_t* line, size_t n) {
    for (size_t i = 0; i < n;) {
        const uint8_t value = line[i];
        size_t run = 1;
        while (i + run < n && run < 63 && line[i + run] == value)
            ++run;
        if (run > 1 || (value & 0xC0) == 0xC0) out.put(uint8_t(0xC0 | run));
        out.put(value);
        i += run;
    }
}

void write_picture(FileWriter& out, int x1, int y1, int x2, int y2) {
    const vga::Screen& screen = vga::screen();
    std::vector<uint8_t> dac(768);
    vga::read_dac(0, dac.data(), 256);
    const PCXHEADER h = make_header(x2 - x1 + 1, y2 - y1 + 1, dac);
    uint8_t bytes[128];
    detail::encode_header(h, bytes);
    out.put(bytes, sizeof bytes);

    std::vector<uint8_t> line(h.bplin, 0); // the pad byte of an odd width stays 0
    for (int y = y1; y <= y2; ++y) {
        const uint8_t* row = &screen.pixels[size_t(y) * screen.width];
        std::copy(row + x1, row + x2 + 1, line.begin());
        encode_line(out, line.data(), line.size());
    }
    out.put(0x0C);
    for (uint8_t v : dac)
        out.put(host::dac_to_8bit(v));
}

// A directory, or a file that may not be written: the owner's write permission is off
// (DOS's read-only attribute, which binds root too) or this process may not write it.
bool unwritable(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false; // a new file
    return S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR) || ::access(path.c_str(), W_OK) != 0;
}

int write_file(const char* name, int x1, int y1, int x2, int y2) {
    const std::string target = dos::resolve(name);
    if (target.empty() || target.back() == '/' || unwritable(target)) return gxERR_OPEN;
    TempFile file(target);
    if (!file.created()) return gxERR_OPEN;
    FileWriter out(to_descriptor(file.fd()));
    write_picture(out, x1, y1, x2, y2);
    if (!out.finish() || !file.commit()) return gxERR_WRITE;
    return gxSUCCESS;
}

int write_memory_file(const char* name, int x1, int y1, int x2, int y2) {
    const int handle = dos::creat(name);
    if (handle < 0) return gxERR_OPEN;
    FileWriter out(to_dos_handle(handle));
    write_picture(out, x1, y1, x2, y2);
    const bool written = out.finish();
    return dos::close(handle) == 0 && written ? gxSUCCESS : gxERR_WRITE;
}

} // namespace

int pcxDisplayFile(const char* name, int x1, int y1, int x2, int y2, int page) {
    if (int code = detail::check_screen_access(page); code != gxSUCCESS) return code;
    const vga::Screen& screen = vga::screen();
    if (x1 < 0 || y1 < 0 || x2 < x1 || y2 < y1 || x2 >= screen.width || y2 >= screen.height)
        return gxERR_SIZE;
    return dos::is_memory_file(name) ? write_memory_file(name, x1, y1, x2, y2)
                                     : write_file(name, x1, y1, x2, y2);
}

} // namespace gx
