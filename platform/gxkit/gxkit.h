// PCX toolkit: display types, and ZSoft PCX files read onto and written from the screen
// the graphics library draws on. Every call answers 0 for success or a negative code.
#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "platform/vga/adapter.h"

namespace gx {

enum : int {
    gxSUCCESS = 0,
    gxERR_BUFFER = -1,       // no work area handed over, or one too small
    gxERR_TYPE = -2,         // display type unknown
    gxERR_NOTSUPPORTED = -3, // display type not offered by the adapter
    gxERR_NODISPLAY = -4,    // no display type selected
    gxERR_MODE = -5,         // bad mode request, or the screen is not in the display's mode
    gxERR_OPEN = -6,         // file cannot be opened or created
    gxERR_READ = -7,         // file ends early or cannot be read
    gxERR_WRITE = -8,        // file cannot be written completely
    gxERR_FORMAT = -9,       // not a PCX file this toolkit reads
    gxERR_SIZE = -10,        // picture or rectangle does not fit the display
    gxERR_NOPALETTE = -11,   // the file carries no usable palette
    gxERR_PAGE = -12,        // only page 0 exists
};

constexpr unsigned gxMIN_BUFFER = 1024;

// The 128-byte header at the start of every PCX file, fields in file order.
struct PCXHEADER {
    uint8_t manuf;           // 10
    uint8_t hard;            // version: 0, 2, 3, 4 or 5
    uint8_t encod;           // 1: run-length encoded
    uint8_t bitpx;           // bits per pixel per plane
    uint16_t x1, y1, x2, y2; // picture window, corners included
    uint16_t hres, vres;
    uint8_t clrma[48]; // 16-colour palette, 8-bit red, green, blue
    uint8_t vmode;
    uint8_t nplanes;
    uint16_t bplin;        // bytes per line per plane
    uint16_t palinfo;      // 1 colour, 2 gray
    uint16_t shres, svres; // screen size of the writer
    uint8_t xtra[54];
};
static_assert(sizeof(PCXHEADER) == 128);

// One display type: a screen mode and how many bits of colour its pixels hold.
struct DisplayType {
    int16_t code;
    const char* name;
    int width, height;
    int colour_bits;                   // 1, 2, 4 or 8
    std::optional<vga::Family> family; // a Super VGA family's type; none: standard VGA
};
// Every known type, in the order pcxGetFileType prefers them.
std::span<const DisplayType> display_types();
const DisplayType* find_display_type(int type); // nullptr when unknown

int gxSetBuffer(uint8_t* buffer, unsigned size);
// Power-on: no work area, no display type selected.
void reset();

int pcxGetFileHeader(const char* name, PCXHEADER* header);
// The first type of the table whose colours and screen hold the file's picture.
int pcxGetFileType(const char* name);
// 0 when the emulated adapter offers the type.
int gxVerifyDisplayType(int type);
// The first type the adapter offers whose colours hold that pixel format, or negative.
int gxMapDisplayType(int nplanes, int bitpx);
int gxSetDisplay(int type);
int gxSetMode(int graphics); // 1: the selected type's graphics mode; 0: text mode

// Fills 768 bytes of 6-bit DAC values (red, green, blue for 256 entries).
int pcxGetFilePalette(int type, const char* name, uint8_t* palette);
int gxSetDisplayPalette(const uint8_t* palette);

// Draws the picture with its top-left pixel at x,y; the palette is left alone.
int pcxFileDisplay(const char* name, int x, int y, int page);
// Writes the rectangle (corners included) with the DAC's palette. A temporary file in the
// target's directory (unnamed where the file system allows) takes the target's place only
// once it is complete; a save that is killed leaves none behind. A read-only target (no
// owner write permission) is refused with gxERR_OPEN and left alone.
int pcxDisplayFile(const char* name, int x1, int y1, int x2, int y2, int page);

// A palette byte of a file as a 6-bit DAC value (host::dac_to_8bit goes the other way).
constexpr uint8_t byte_to_dac(uint8_t b) {
    return uint8_t((b * 63 + 127) / 255);
}

} // namespace gx
