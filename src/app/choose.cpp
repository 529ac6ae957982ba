/*
 * Chooses the display driver and mode the program starts with, and for the generic driver the PCX
 * family. select_driver first notes whether QV.CFG is in the current folder, then runs every card
 * detection routine into driver_info. With a config it parses the driver and mode from it;
 * otherwise it lists the drivers whose files are present, asks for one, derives its 640 x 480 mode
 * and writes the config. It then hands back the chosen entry's name without its extension, and
 * dummy_autodetect, which answers with the chosen mode. driver_to_use, mode_to_use and pcx_mode
 * are the shared state these steps fill in turn.
 */
#include "src/app/choose.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ascii.h"
#include "platform/conio/conio.h"
#include "platform/dos/dos.h"
#include "src/qv.h"
#include "src/video/ativw256.h"
#include "src/video/ativw768.h"
#include "src/video/mcvga256.h"
#include "src/video/par256.h"
#include "src/video/tri256.h"
#include "src/video/tribr256.h"
#include "src/video/tsng3256.h"
#include "src/video/tsng4256.h"
#include "src/video/vesa256.h"

namespace qv {

// Driver number 1..15, used as an index into driver_info. It is filled by ask_driver or by
// parse_config.
int16_t driver_to_use;
int16_t mode_to_use;
// The PCX family 1..7 for the generic driver 11. It stays 0 where none was chosen or read.
int16_t pcx_mode = 0;
// The mode dummy_autodetect reports, copied from mode_to_use at the end of select_driver.
int16_t select_driver_mode;
// The second digit of a two-digit driver number in the config. It is set only when there is one.
int16_t driver_2nd_no;

// clang-format off
#define MODES4(a, b, c, d, e) {a " 256 color", b " 256 color", c " 256 color", d " 256 color", e " 256 color", ""}
// Indexed by driver number. Entry 0 is empty, so the numbers 1..15 index directly; run_detection
// fills the detection fields of 1..15 at each start.
bgi_drivers driver_info[16] = {
    {},
    {"ATIVW256.BGI", "ATI VGA Wonder (256 Color Modes)", 4,
     MODES4("320x200", "640x400", "640x480", "800x600", "1024x768"), 1, nullptr, 0, 0},
    {"ATIVW768.BGI", "ATI VGA Wonder (1024x768 Color Mode)", 0, {"1024x768 16 color"}, 1, nullptr, 0, 0},
    {"TRI256.BGI", "TRIDENT 8800CS/8900 (256 Color Modes)", 4,
     MODES4("320x200", "640x400", "640x480", "800x600", "1024x768"), 1, nullptr, 0, 0},
    {"TRBR256.BGI", "TRIDENT 8800BR (256 Color Modes)", 4,
     MODES4("320x200", "640x400", "640x480", "800x600", "1024x768"), 1, nullptr, 0, 0},
    {"MCVGA256.BGI", "Standard MCGA and VGA (256 Color Modes)", 0, {"320x200 256 color"}, 1, nullptr, 0, 0},
    {"MCVGA480.BGI", "MCGA and VGA 360x480 256 Color Mode", 0, {"360x480 256 color"}, 1, nullptr, 0, 0},
    {"VESA256.BGI", "VESA Super VGA (256 Color Modes)", 4,
     MODES4("640x400", "640x480", "800x600", "1024x768", "1280x1024"), 1, nullptr, 0, 0},
    {"PAR256.BGI", "Paradise Super VGA (256 Color Modes)", 3,
     {"320x200 256 color", "640x400 256 color", "640x480 256 color", "800x600 256 color"}, 1, nullptr, 0, 0},
    {"TSNG4256.BGI", "TSENG 4000 Super VGA (256 Color Modes)", 5,
     {"320x200 256 color", "640x350 256 color", "640x400 256 color", "640x480 256 color",
      "800x600 256 color", "1024x768 256 color"}, 1, nullptr, 0, 0},
    {"TSNG3256.BGI", "TSENG 3000 Super VGA (256 Color Modes)", 3,
     {"320x200 256 color", "640x350 256 color", "640x480 256 color", "800x600 256 color"}, 1, nullptr, 0, 0},
    {"GEN480.BGI", "Generic 640x480 (256 Color Modes)", 1, {"320x200 256 color", "640x480 256 color"}, 1, nullptr, 0, 0},
    {"GEN400.BGI", "Generic 640x400 (256 Color Modes)", 1, {"320x200 256 color", "640x400 256 color"}, 1, nullptr, 0, 0},
    {"GEN800.BGI", "Generic 800x600 (256 Color Modes)", 1, {"320x200 256 color", "800x600 256 color"}, 1, nullptr, 0, 0},
    {"MCVGA432.BGI", "MCGA and VGA 432x480 256 Color Mode", 0, {"432x480 256 color"}, 1, nullptr, 0, 0},
    {"MCVGA400.BGI", "MCGA and VGA 432x400 256 Color Mode", 0, {"432x400 256 color"}, 1, nullptr, 0, 0},
};
#undef MODES4
// clang-format on

namespace {

// Looked for, created and opened in the current folder.
constexpr const char* CONFIG_NAME = "QV.CFG";

// Flushes stdout so the message shows before the process exits with status 1.
[[noreturn]] void fail(const char* message) {
    conio::printf("%s", message);
    std::fflush(stdout);
    std::exit(1);
}

// Compares each *.CFG match's name with QV.CFG ignoring case, and goes on through all the matches.
bool config_file_exists() {
    dos::ffblk found;
    bool exists = false;
    for (int done = dos::findfirst("*.CFG", &found, 0); done == 0; done = dos::findnext(&found)) {
        if (platform::same_ignoring_case(found.ff_name, CONFIG_NAME)) {
            conio::printf("  %s found\n", CONFIG_NAME);
            exists = true;
        }
    }
    return exists;
}

// Entries 1..15 and the detection routine each runs. The comment is 1 for a Tseng entry
// that fits and for the generic and 432-wide entries; a generic entry's 0 counts as 1.
void run_detection() {
    // clang-format off
    static const autodetect_fn routines[16] = {
        nullptr,
        detect_ATI_VGA_Wonder_256, detect_ATI_VGA_Wonder_768, detect_TRIDENT_VGA,
        detect_TRIDENTBR_VGA, detect_MCGA_VGA_256, detect_MCGA_VGA_256, detect_VESA_256,
        detect_PARADISE_256, detect_TSENG4000_256, detect_TSENG3000_256, detect_MCGA_VGA_256,
        detect_MCGA_VGA_256, detect_MCGA_VGA_256, detect_MCGA_VGA_256, detect_MCGA_VGA_256,
    };
    // clang-format on
    for (int n = 1; n <= 15; n++) {
        bgi_drivers& entry = driver_info[n];
        entry.autodetect_function_pointer = routines[n];
        // Every routine runs at each start, before the config is read, so list_drivers has results
        // to show.
        entry.autodetect_result = routines[n]();
        entry.autodetect_comment = 0;
        // The Tseng entries 9 and 10 are marked only when their routine returned 0 or more.
        if (n == 9 || n == 10) entry.autodetect_comment = entry.autodetect_result >= 0 ? 1 : 0;
        // A generic entry's 0 becomes 1, so list_drivers shows 2 modes, matching its two mode
        // names.
        if (n >= 11 && n <= 13 && entry.autodetect_result == 0) entry.autodetect_result = 1;
        if (n >= 11) entry.autodetect_comment = 1;
    }
}

// The any-attribute mask lets a read-only, hidden or system file, or a folder of that name, count
// as present.
bool driver_file_present(const char* name) {
    dos::ffblk found;
    const int any_attribute =
        dos::FA_RDONLY | dos::FA_HIDDEN | dos::FA_SYSTEM | dos::FA_DIREC | dos::FA_ARCH;
    return dos::findfirst(name, &found, any_attribute) == 0;
}

// Only entries whose file is in the current folder are listed, numbered by their driver_info index
// so that the number typed matches.
void list_drivers() {
    conio::printf("\nHere are the known BGI drivers in the current directory:\n\n\n");
    conio::printf("#");
    conio::gotoxy(5, conio::wherey());
    conio::printf("Driver");
    conio::gotoxy(20, conio::wherey());
    conio::printf("Video Card");
    conio::gotoxy(60, conio::wherey());
    conio::printf("Number of modes\n");
    for (int n = 1; n <= 15; n++) {
        const bgi_drivers& entry = driver_info[n];
        if (!driver_file_present(entry.name)) continue;
        conio::printf("%d)", n);
        conio::gotoxy(5, conio::wherey());
        conio::printf("%s", entry.name);
        conio::gotoxy(20, conio::wherey());
        conio::printf("%s", entry.description);
        conio::gotoxy(60, conio::wherey());
        // A negative result means the card was not found. Otherwise the result plus one is shown,
        // so 4 shows 5.
        if (entry.autodetect_result >= 0)
            conio::printf("%d", entry.autodetect_result + 1);
        else
            conio::printf("Wrong Video Card");
        conio::printf("\n");
    }
}

// Reads one number; a line that does not start with one is discarded and the question comes
// again. A number too large for the answer stays too large, so 65537 is never driver 1.
bool read_answer(int16_t* answer) {
    long value = 0;
    std::fflush(stdout);
    const int got = std::scanf("%ld", &value);
    // Input that has ended stops the program, so a closed input cannot make the question loop
    // forever.
    if (got == EOF) fail("\nNo answer on standard input: qv8 stops here.\n");
    int c;
    if (got != 1) {
        // The rest of a non-number line is dropped, so the next scanf does not fail on the same
        // characters.
        while ((c = std::getchar()) != '\n' && c != EOF) {
        }
        return false;
    }
    *answer = static_cast<int16_t>(std::clamp(value, long{INT16_MIN}, long{INT16_MAX}));
    return true;
}

void ask_driver() {
    for (;;) {
        conio::printf("Enter the number corresponding to the driver you wish to try :\n");
        conio::printf("The only valid choices are 1, 2, 3, 4, 7, 8, 9, 10, and 11\n");
        conio::printf("for this program. GEN480.BGI should work wiith most cirrus, everex,\n");
        conio::printf("acumos, paradise, stb, tseng, trident, ati, ahead, oak, video7,\n");
        conio::printf("chips and technology, genoa, ncr, compaq, and vesa compatible SVGA\n");
        conio::printf("cards.");
        // An unreadable answer asks again without the range message.
        if (!read_answer(&driver_to_use)) continue;
        if (driver_to_use < 1 || driver_to_use > 15) {
            conio::printf("Not a valid driver number - try again ..");
            continue;
        }
        // These pass the range check but have no 640 x 480 256-colour mode among their mode names.
        switch (driver_to_use) {
        // clang-format off
        case 5: case 6: case 12: case 13: case 14: case 15:
            // clang-format on
            conio::printf("Not a valid driver number - Try Again\n");
            conio::printf("Video Card must be able to show 640 x 480 - 256 Colors\n");
            conio::printf("Video Memory must be at least 512 K on the Video Card\n");
            continue;
        default:
            break;
        }
        // Entry 2 offers only a 16-colour mode, so it takes entry 1, the same card's 256-colour
        // driver. 2 is never stored.
        if (driver_to_use == 2) driver_to_use = 1;
        return;
    }
}

void ask_family() {
    for (;;) {
        conio::printf("The following list sets up the ability to save .PCX files with the\n");
        conio::printf("video mode that you are using. Choose the one that matches your\n");
        conio::printf("video card. If none match, you will need to try one at a time until\n");
        conio::printf("you find one that works. Please see the manual if you need to rerun\n");
        conio::printf("this setup again\n\n");
        conio::printf("1. ATI VGA Wonder\n");
        conio::printf("2. TRIDENT 8800CS/8900\n");
        conio::printf("3. TRIDENT 8800BR\n");
        conio::printf("4. VESA Super VGA\n");
        conio::printf("5. Paradise Super VGA\n");
        conio::printf("6. TSENG Super VGA\n");
        conio::printf("7. Video7 VGA\n");
        conio::printf("Enter the number corresponding to the mode you wish to try :");
        // A non-number or a number outside 1..7 repeats the whole menu.
        if (read_answer(&pcx_mode) && pcx_mode >= 1 && pcx_mode <= 7) return;
        conio::printf("Not a valid mode number - try again ..\n");
    }
}

void write_config() {
    const int handle = dos::creat(CONFIG_NAME);
    if (handle < 0) fail("ERROR in opening QV.CFG");
    char text[48];
    // parse_config relies on fixed places: driver 7, mode 1 gives "driver 7\nmode 1   \n", with m
    // at 9 and the mode digit at 14. A two-digit driver moves both on by one. The longest text,
    // with the pcx line, is 26 bytes.
    int length =
        std::snprintf(text, sizeof text, "driver %d\nmode %d   \n", driver_to_use, mode_to_use);
    // The generic driver's PCX family rides on a third line the position reader never sees.
    if (driver_to_use == 11)
        length += std::snprintf(text + length, sizeof text - length, "pcx %d\n", pcx_mode);
    // The handle is closed before the program exits.
    if (dos::write(handle, text, static_cast<unsigned>(length)) != length) {
        dos::close(handle);
        fail("Write to QV.CFG Failed");
    }
    dos::close(handle);
}

// The look is bounded by count, so bytes past what the file gave are never tested.
bool is_digit_at(const char* text, int count, int position) {
    return position < count && std::isdigit(static_cast<unsigned char>(text[position]));
}

bool is_m_at(const char* text, int count, int position) {
    return position < count && (text[position] == 'm' || text[position] == 'M');
}

// The PCX family line a first run may have added after the driver and mode lines.
int16_t family_line(const char* text, int count) {
    // The family line is the third line, found after the second newline.
    const char* second_end = nullptr;
    const char* first_end = static_cast<const char*>(std::memchr(text, '\n', count));
    if (first_end)
        second_end = static_cast<const char*>(
            std::memchr(first_end + 1, '\n', text + count - first_end - 1));
    if (!second_end) return 0;
    const char* line = second_end + 1;
    const int left = static_cast<int>(text + count - line);
    // It needs "pcx " and a digit 1..7, five bytes: "pcx 4" gives 4. Anything else, or no third
    // line, gives 0.
    if (left >= 5 && std::strncmp(line, "pcx ", 4) == 0 && line[4] >= '1' && line[4] <= '7')
        return static_cast<int16_t>(line[4] - '0');
    return 0;
}

void read_config() {
    const int handle = dos::open(CONFIG_NAME, dos::O_RDONLY | dos::O_BINARY);
    if (handle < 0) fail("Error Opening QV.CFG\n");
    // Zeroed and 32 bytes long, which is enough for the 26 bytes write_config can produce. A
    // longer file is cut at 32.
    char string[32] = {};
    const int count = dos::read(handle, string, sizeof string);
    dos::close(handle);
    if (count < 0) fail("Read Failed.\n");
    // A config that does not parse ends the program rather than asking again.
    if (!parse_config(string, count)) fail("Config file not proper");
}

void first_run() {
    list_drivers();
    ask_driver();
    // The mode is never asked for: it follows from the driver.
    const working_mode chosen = working_mode_of(driver_to_use);
    mode_to_use = chosen.mode;
    // Only the generic driver asks for a PCX family. Every other accepted driver takes gxtype from
    // working_mode_of.
    if (driver_to_use == 11)
        ask_family();
    else
        gxtype = chosen.gxtype;
    write_config();
}

} // namespace

bool parse_config(const char* string, int count) {
    // Only bytes the file holds are looked at, and only digits make numbers.
    const int fixed = count < 22 ? count : 22;
    // Needs at least 9 bytes, a d or D first, and a digit at 7, the first digit after "driver ".
    if (fixed < 9 || (string[0] != 'd' && string[0] != 'D') || !is_digit_at(string, fixed, 7))
        return false;
    int16_t driver = static_cast<int16_t>(string[7] - '0');
    // A newline at 8 ends a one-digit driver; otherwise 8 must be a digit, so "11" gives 11.
    if (string[8] != '\n') {
        if (!is_digit_at(string, fixed, 8)) return false;
        driver_2nd_no = static_cast<int16_t>(string[8] - '0');
        driver = static_cast<int16_t>(driver * 10 + driver_2nd_no);
    }
    int mode_position;
    // The m of "mode" sits at 9 after a one-digit driver and at 10 after two, which puts the mode
    // digit at 14 or 15.
    if (is_m_at(string, fixed, 9))
        mode_position = 14;
    else if (is_m_at(string, fixed, 10))
        mode_position = 15;
    else
        return false;
    // Only drivers 1..15 are accepted, so "driver 16" and "driver 0" fail. The numbers ask_driver
    // refuses pass this check.
    if (!is_digit_at(string, fixed, mode_position) || driver < 1 || driver > 15) return false;
    driver_to_use = driver;
    mode_to_use = static_cast<int16_t>(string[mode_position] - '0');
    // Only the generic driver reads the third line; for the others pcx_mode keeps its value.
    if (driver_to_use == 11) pcx_mode = family_line(string, count);
    return true;
}

// The working 640 x 480 x 256 mode and PCX display type of each accepted driver.
working_mode working_mode_of(int16_t driver) {
    // Each mode number is the place of "640x480 256 color" in that driver's mode names, counted
    // from 0. VESA's 1 is its second name, and Tseng 4000's 3 is its fourth.
    switch (driver) {
    // clang-format off
    case 1: return {2, 24};
    case 3: case 4: return {2, 33};
    case 7: return {1, 37};
    case 8: return {2, 17};
    case 9: return {3, 12};
    case 10: return {2, 12};
    // The generic driver has no display type here; it comes from the PCX family instead.
    case 11: return {1, -1};
    // Refused and unknown numbers give -1 for both the mode and the display type.
    default: return {-1, -1};
        // clang-format on
    }
}

int16_t gxtype_of_family(int16_t family) {
    // Indexed by family as ask_family lists them. ATI, Trident, VESA, Paradise and Tseng give the
    // same types as drivers 1, 3/4, 7, 8 and 9/10 in working_mode_of. Anything outside 1..7 gives
    // -1.
    static const int16_t types[8] = {-1, 24, 33, 33, 37, 17, 12, 20};
    return family >= 1 && family <= 7 ? types[family] : -1;
}

void select_driver(char* name, autodetect_fn* autodetect_pointer, uint8_t* RGB_palette_allowed) {
    // Checked before detection runs. It decides between reading the config and asking.
    const bool found = config_file_exists();
    run_detection();
    if (found)
        read_config();
    else
        first_run();
    const bgi_drivers& entry = driver_info[driver_to_use];
    // Cuts the 4-character extension, so "VESA256.BGI" becomes "VESA256". name must have room for
    // that plus the terminator.
    const size_t length = std::strlen(entry.name) - 4;
    std::memcpy(name, entry.name, length);
    name[length] = '\0';
    // dummy_autodetect is handed back with this mode, so its caller gets the mode chosen or read
    // here.
    select_driver_mode = mode_to_use;
    *RGB_palette_allowed = entry.RGB_palette_allowed;
    *autodetect_pointer = dummy_autodetect;
}

int16_t dummy_autodetect() {
    return select_driver_mode;
}

} // namespace qv
