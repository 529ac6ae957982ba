// qv8-decode: runs the program's own decoder on a headless screen and writes the picture
// window (257 x 257) as a PNG (palette entries as pixel values) or as the program saves PCX.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/ascii.h"
#include "platform/graphics/graphics.h"
#include "platform/gxkit/gxkit.h"
#include "platform/sbkit/voc.h"
#include "platform/version.h"
#include "platform/vga/vga.h"
#include "src/decode/pix_bw64.h"
#include "src/files/pcx_pix.h"
#include "src/qv.h"
#include "src/ui/util.h"
#include "tools/demod/robust.h"
#include "voc_samples.h"

namespace fs = std::filesystem;

namespace {

const char* const usage =
    "usage: qv8-decode [--demod classic|robust] [--sync HZ] [--black HZ] [--contrast HZ]\n"
    "                  IN.voc OUT.(png|pcx)\n";

void print_help() {
    std::printf("%s", usage);
    std::printf(
        "\n"
        "Decodes an 8-second black-and-white signal from a VOC file with the receiver's own\n"
        "decoder on a screen in memory, and writes the 257 x 257 picture window:\n"
        "  .png  8-bit paletted; pixel values are palette entries (16 darkest to 79\n"
        "        brightest, 0 where nothing was painted), the palette the gray scale\n"
        "  .pcx  as the receiver saves the picture window (display type 37, VESA)\n"
        "\n"
        "  --demod classic  the receiver's own decoder (the default)\n"
        "  --demod robust   narrow-band demodulation with line timing locked across lines:\n"
        "                   for weak or noisy signals and sound cards with clock error; the\n"
        "                   the same window, levels and settings\n"
        "  --sync HZ      full cycles at or below it count as sync, 1000 to 1500 (1350)\n"
        "  --black HZ     the darkest level, 1200 to 1600 (1500)\n"
        "  --contrast HZ  hertz per level, 2 to 17 (12)\n"
        "  --help, --version\n");
}

int fail(const std::string& message) {
    std::fprintf(stderr, "qv8-decode: %s\n", message.c_str());
    return 1;
}

// Fails on empty text (end stays at text), on trailing characters such as "1350x", and outside low
// to high; on failure value is left untouched.
bool parse_setting(const char* text, int low, int high, int16_t& value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < low || v > high) return false;
    value = int16_t(v);
    return true;
}

// The comparison ignores case, so OUT.PNG counts as a PNG output.
bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() &&
           platform::same_ignoring_case(s.substr(s.size() - suffix.size()), suffix);
}

// The decoder draws nothing for a file without the voice file header: refuse it instead.
bool is_voice_file(const fs::path& input) {
    // Reads one byte fewer than sizeof kText. The stream turns false when the file is shorter than
    // that, so a short file is refused before the bytes are compared.
    char text[sizeof sb::voc::kText - 1] = {};
    std::ifstream in(input, std::ios::binary);
    in.read(text, sizeof text);
    return in && std::memcmp(text, sb::voc::kText, sizeof text) == 0;
}

// The receiver's screen as start-up leaves it, in memory.
void headless_screen() {
    vga::set_mode(640, 480);
    bgi::settextjustify(bgi::LEFT_TEXT, bgi::BOTTOM_TEXT);
}

bool write_window_png(const std::string& path) {
    const vga::Screen& screen = vga::screen();
    std::vector<uint8_t> window;
    // Rows 101 to 357 and columns 343 to 599, inclusive, give 257 by 257 bytes. row + 600 is the
    // exclusive end.
    for (int y = 101; y <= 357; ++y) {
        const auto row = screen.pixels.begin() + y * screen.width;
        window.insert(window.end(), row + 343, row + 600);
    }
    // Passes the screen's DAC as the palette, so each pixel value stays a palette entry.
    return host::write_png(host::Frame{257, 257, window.data(), &screen.dac}, path);
}

// Saves through the receiver's own PCX save, which writes FILE_NAME in the current folder.
bool write_window_pcx(const fs::path& target, std::string& error) {
    // The type, the work buffer and FILE_NAME must all be set before pcx_save runs. main has
    // already changed into the workspace folder, so OUT.PCX lands there and is removed with it.
    static uint8_t work_area[10000];
    qv::gxtype = 37;
    gx::gxSetBuffer(work_area, sizeof work_area);
    std::snprintf(qv::FILE_NAME, sizeof qv::FILE_NAME, "OUT.PCX");
    qv::pcx_save();
    std::error_code ec;
    // Success is judged only by whether the file appeared, since pcx_save returns nothing.
    if (!fs::exists("OUT.PCX", ec)) {
        error = "the picture could not be saved as PCX";
        return false;
    }
    fs::copy_file("OUT.PCX", target, fs::copy_options::overwrite_existing, ec);
    if (ec) error = ec.message();
    return !ec;
}

// The decoder reads FILE_NAME (a DOS name of up to 13 characters) from the current
// folder: the input is linked into a private folder under its own name when that fits
// (no blank, and no backslash, which DOS names take as a folder separator).
struct Workspace {
    fs::path folder;
    fs::path old_folder;
    bool open(const fs::path& input, std::string& error) {
        std::error_code ec;
        // mkdtemp replaces the XXXXXX in place inside pattern's buffer, so folder is taken from
        // pattern only afterwards.
        std::string pattern = (fs::temp_directory_path(ec) / "qv8-decode-XXXXXX").string();
        if (ec || !mkdtemp(pattern.data())) {
            error = "cannot make a temporary folder";
            return false;
        }
        folder = pattern;
        const std::string base = input.filename().string();
        // The input's own name is used when it is at most 12 characters with no blank or
        // backslash. For example, "signal.voc" (10) is kept, while "my signal.voc" becomes
        // INPUT.VOC.
        const std::string name = base.size() <= 12 && base.find_first_of(" \\") == std::string::npos
                                     ? base
                                     : "INPUT.VOC";
        // The link target is made absolute because the current folder changes next. Each later
        // step runs only if the one before it succeeded. old_folder is recorded before the change
        // so the destructor can return to it.
        fs::create_symlink(fs::absolute(input), folder / name, ec);
        if (!ec) old_folder = fs::current_path(ec);
        if (!ec) fs::current_path(folder, ec);
        if (ec) {
            error = ec.message();
            return false;
        }
        std::snprintf(qv::FILE_NAME, sizeof qv::FILE_NAME, "%s", name.c_str());
        return true;
    }
    // Returns to the old folder before removing the temporary one. Errors are ignored here.
    // remove_all deletes the link, not the file it points to.
    ~Workspace() {
        std::error_code ec;
        if (!old_folder.empty()) fs::current_path(old_folder, ec);
        if (!folder.empty()) fs::remove_all(folder, ec);
    }
};

// The robust demodulator's picture, painted on the screen where the receiver's decoder
// paints it, with the receiver's gray scale.
bool robust_decode(const fs::path& input, std::string& error) {
    // The samples are read from input after main has changed into the workspace folder.
    const auto sound = voc_samples::read(input, error);
    if (!sound) return false;
    if (sound->rate < demod::lowest_rate || sound->rate > demod::highest_rate) {
        error = input.string() + ": the robust demodulator takes " +
                std::to_string(int(demod::lowest_rate)) + " to " +
                std::to_string(int(demod::highest_rate)) + " samples a second";
        return false;
    }
    qv::toggle_gray_scale();
    const auto window =
        demod::robust_window(sound->samples, sound->rate, {qv::sync, qv::black, qv::increment});
    // Zero entries are skipped, so unpainted pixels keep the value 0 that the help text promises.
    for (int y = 0; y < demod::window_size; ++y)
        for (int x = 0; x < demod::window_size; ++x)
            if (const uint8_t entry = window[size_t(y * demod::window_size + x)])
                bgi::putpixel(demod::window_left + x, demod::window_top + y, entry);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const char* paths[2] = {};
    int path_count = 0;
    bool robust = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            print_help();
            return 0;
        }
        if (arg == "--version") {
            std::printf("qv8-decode %s\n", platform::version());
            return 0;
        }
        if (arg == "--demod") {
            // A missing value reads as an empty string and so fails the check below.
            const std::string demod = i + 1 < argc ? argv[++i] : "";
            if (demod != "classic" && demod != "robust")
                return fail("--demod needs classic or robust");
            robust = demod == "robust";
            continue;
        }
        // value refers to the decoder's own global, so parse_setting writes the setting straight
        // into qv::sync, qv::black or qv::increment.
        struct Setting {
            const char* option;
            int low, high;
            int16_t& value;
        };
        const Setting settings[] = {{"--sync", 1000, 1500, qv::sync},
                                    {"--black", 1200, 1600, qv::black},
                                    {"--contrast", 2, 17, qv::increment}};
        bool matched = false;
        for (const auto& s : settings) {
            if (arg != s.option) continue;
            matched = true;
            // ++i consumes the value. A missing or out-of-range value ends the program, naming the
            // option's range, for example "--contrast needs a whole number from 2 to 17".
            if (i + 1 >= argc || !parse_setting(argv[++i], s.low, s.high, s.value))
                return fail(arg + " needs a whole number from " + std::to_string(s.low) + " to " +
                            std::to_string(s.high));
        }
        if (matched) continue;
        // A lone "-" is not taken as an option and falls through to be counted as a path.
        if (arg.size() > 1 && arg[0] == '-') return fail("unknown option " + arg + "\n" + usage);
        if (path_count == 2) return fail(std::string("too many arguments\n") + usage);
        paths[path_count++] = argv[i];
    }
    if (path_count != 2)
        return fail(std::string("a VOC file and an output file are needed\n") + usage);

    const fs::path input = paths[0];
    // Made absolute because the working folder changes to the workspace before the picture is
    // written. Both suffix checks then run on this path.
    const fs::path output = fs::absolute(paths[1]);
    const bool png = ends_with(output.string(), ".png");
    if (!png && !ends_with(output.string(), ".pcx"))
        return fail("the output must end in .png or .pcx");
    std::error_code ec;
    if (!fs::is_regular_file(input, ec)) return fail(input.string() + ": no such file");
    if (!is_voice_file(input)) return fail(input.string() + ": not a VOC file");

    // The screen must exist before either decoder paints on it.
    headless_screen();
    // Declared before decoding so that it lives until the PCX save has written into its folder.
    // Its destructor runs on every return below.
    Workspace workspace;
    std::string error;
    if (!workspace.open(input, error)) return fail(error);
    if (robust) {
        if (!robust_decode(input, error)) return fail(error);
    } else {
        // Reads the file named by FILE_NAME, the link that workspace.open made in the current
        // folder.
        qv::pix64();
    }

    if (png) {
        if (!write_window_png(output.string())) return fail(output.string() + ": cannot write");
    } else if (!write_window_pcx(output, error)) {
        return fail(output.string() + ": " + error);
    }
    return 0;
}
