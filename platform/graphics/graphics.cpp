// Drivers, modes and the error state. A driver is a user driver (a *.BGI file found by
// DOS name rules, numbered from 10) or the built-in VGA driver.
#include "platform/graphics/graphics.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/dos/dos.h"
#include "platform/graphics/driver_file.h"
#include "platform/graphics/state.h"
#include "platform/vga/adapter.h"
#include "platform/vga/vga.h"

namespace bgi {
namespace {

// User driver k in installation order gets number 10 + k, and load_driver subtracts this again to
// index user_drivers; the third driver installed (index 2) is driver 12.
constexpr int first_user_driver = 10;
// Once ten names are installed, a new name is refused with grError, but installing a name that is
// already there still replaces its detection routine.
constexpr size_t max_user_drivers = 10;

// name is the base name without ".BGI", which load_driver appends; detect may be null, and
// autodetect then treats the driver as not present.
struct UserDriver {
    std::string name;
    int16_t (*detect)();
};

// All of the library's state in one object, so reset() can return it to power-on by assigning a
// fresh Library.
struct Library {
    std::vector<UserDriver> user_drivers;
    int last_result = grOk;
    std::vector<DriverMode> driver_modes; // of the driver initgraph loaded; empty until then
    // The drawing and text settings, put back to their defaults by enter_mode each time a mode is
    // set.
    detail::Settings current;
};
Library library;

// Indexed by mode number, so VGA modes 0..2 are 640 x 200, 640 x 350 and 640 x 480.
const std::vector<DriverMode> vga_modes = {{640, 200, 16}, {640, 350, 16}, {640, 480, 16}};

// A DOS base name: 1 to 8 characters, no path, no extension.
bool valid_driver_name(const char* name) {
    // A null name counts as length 0 and fails; strpbrk refuses separators, drive colons, dots
    // (and with them any extension), spaces and wildcards.
    const size_t n = name ? std::strlen(name) : 0;
    return n >= 1 && n <= 8 && !std::strpbrk(name, "\\/:. *?");
}

int read_driver_file(const std::string& file, std::vector<DriverMode>& modes) {
    const int handle = dos::open(file.c_str(), dos::O_RDONLY | dos::O_BINARY);
    if (handle < 0) return grFileNotFound;
    // One byte more than the largest valid file, so a longer file reaches decode_driver_file with
    // a size it rejects instead of being cut down to one that fits.
    uint8_t data[driver_file_max_size + 1];
    size_t size = 0;
    int n = 0;
    // Stops at end of file (read returns 0), on a read error (negative) or once the buffer is
    // full.
    while (size < sizeof data &&
           (n = dos::read(handle, data + size, static_cast<unsigned>(sizeof data - size))) > 0)
        size += static_cast<size_t>(n);
    dos::close(handle);
    // A failed read is reported like a missing file; only bytes that decode wrongly give
    // grInvalidDriver.
    if (n < 0) return grFileNotFound;
    return decode_driver_file(data, size, modes) ? grOk : grInvalidDriver;
}

int load_driver(int driver, const char* path, std::vector<DriverMode>& modes) {
    if (driver == VGA) {
        modes = vga_modes;
        return grOk;
    }
    const size_t index = static_cast<size_t>(driver - first_user_driver);
    if (driver < first_user_driver || index >= library.user_drivers.size()) return grInvalidDriver;
    std::string file = library.user_drivers[index].name + ".BGI";
    if (path && *path) {
        const std::string dir = path;
        // "C:\BGI" becomes "C:\BGI\NAME.BGI"; a path already ending in a slash or backslash is
        // used as is, and a null or empty path leaves the bare file name.
        file = (dir.back() == '\\' || dir.back() == '/' ? dir : dir + "\\") + file;
    }
    return read_driver_file(file, modes);
}

void autodetect(int* graphdriver, int* graphmode) {
    for (size_t k = 0; k < library.user_drivers.size(); ++k) {
        // Detection routines are asked in installation order; the first to return a mode of 0 or
        // more wins, and that return value becomes the mode.
        const int mode = library.user_drivers[k].detect ? library.user_drivers[k].detect() : -1;
        if (mode >= 0) {
            *graphdriver = first_user_driver + static_cast<int>(k);
            *graphmode = mode;
            return;
        }
    }
    detectgraph(graphdriver, graphmode);
}

void enter_mode(int mode) {
    // Callers check the mode with valid_mode first, so the index is in range.
    const DriverMode& m = library.driver_modes[static_cast<size_t>(mode)];
    vga::set_mode(m.width, m.height);
    // Sets the mask pixel_value uses: with 16 colours, colour 31 is stored as 15.
    detail::mode_colors = m.colors;
    library.current = detail::Settings{};
}

bool initialised() {
    // initgraph stores a mode list only after valid_mode accepted a mode in it, so a non-empty
    // list means a mode was entered.
    return !library.driver_modes.empty();
}

bool valid_mode(const std::vector<DriverMode>& modes, int mode) {
    return mode >= 0 && static_cast<size_t>(mode) < modes.size();
}

} // namespace

namespace detail {
// 256 while no mode is set; closegraph and reset put it back.
int mode_colors = 256;
Settings& settings() {
    return library.current;
}
void set_result(int code) {
    library.last_result = code;
}
} // namespace detail

int graphresult() {
    const int code = library.last_result;
    // Reading the code clears it, so a second call returns grOk unless another error happened in
    // between.
    library.last_result = grOk;
    return code;
}

int installuserdriver(const char* name, int16_t (*detect)()) {
    // Both failures are stored for graphresult as well as returned.
    if (!valid_driver_name(name)) return library.last_result = grInvalidDriver;
    for (size_t k = 0; k < library.user_drivers.size(); ++k)
        if (platform::same_ignoring_case(library.user_drivers[k].name, name)) {
            library.user_drivers[k].detect = detect;
            return first_user_driver + static_cast<int>(k);
        }
    if (library.user_drivers.size() >= max_user_drivers) return library.last_result = grError;
    library.user_drivers.push_back({name, detect});
    return first_user_driver + static_cast<int>(library.user_drivers.size() - 1);
}

// The emulated adapter's profile says what hardware there is.
void detectgraph(int* graphdriver, int* graphmode) {
    *graphdriver = VGA;
    *graphmode = VGAHI;
    if (vga::detected_display() == vga::Display::mcga) {
        *graphdriver = MCGA;
        *graphmode = 5; // MCGAHI
    } else if (vga::detected_display() == vga::Display::none) {
        *graphdriver = grNotDetected;
        *graphmode = 0;
    }
}

void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver) {
    if (!graphdriver || !graphmode) {
        library.last_result = grError;
        return;
    }
    if (*graphdriver == DETECT) autodetect(graphdriver, graphmode);
    std::vector<DriverMode> modes;
    // A negative driver, such as grNotDetected from detection, is itself the result code;
    // initgraph then writes it back into *graphdriver.
    int code = *graphdriver < 0 ? *graphdriver : load_driver(*graphdriver, pathtodriver, modes);
    if (code == grOk && !valid_mode(modes, *graphmode)) code = grInvalidMode;
    library.last_result = code;
    if (code != grOk) {
        *graphdriver = code;
        return;
    }
    // The loaded modes replace the previous driver's only after the requested mode proved valid,
    // so a failed call leaves the earlier driver in place.
    library.driver_modes = std::move(modes);
    enter_mode(*graphmode);
}

void setgraphmode(int mode) {
    if (!initialised())
        library.last_result = grNoInitGraph;
    else if (!valid_mode(library.driver_modes, mode))
        library.last_result = grInvalidMode;
    else
        enter_mode(mode);
}

void restorecrtmode() {
    // Size 0 x 0 selects text mode; the driver's modes stay loaded, so setgraphmode can return to
    // graphics afterwards.
    if (initialised()) vga::set_mode(0, 0);
}

void closegraph() {
    restorecrtmode();
    // Forgetting the modes makes later setgraphmode calls fail with grNoInitGraph until initgraph
    // runs again.
    library.driver_modes.clear();
    detail::mode_colors = 256;
}

int getmaxx() {
    // Taken from the screen's current size, not from the loaded driver's mode table.
    return vga::screen().width - 1;
}
int getmaxy() {
    return vga::screen().height - 1;
}

void reset() {
    library = Library{};
    detail::mode_colors = 256;
    // Registered fonts live in text.cpp's own list, outside Library, so they are cleared
    // separately.
    detail::reset_fonts();
}

} // namespace bgi
