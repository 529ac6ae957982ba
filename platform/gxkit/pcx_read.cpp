// Reading ZSoft PCX files: header, display type, palette, and the picture onto the screen.
#include <algorithm>
#include <array>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/gxkit/internal.h"
#include "platform/vga/vga.h"

namespace gx {
namespace {

// An open file, read through the work area.
class FileReader {
  public:
    explicit FileReader(const char* name)
        : handle_(dos::open(name, dos::O_RDONLY | dos::O_BINARY)) {}
    ~FileReader() {
        if (handle_ >= 0) dos::close(handle_);
    }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    bool is_open() const { return handle_ >= 0; }

    // The next byte, or -1 at the end of the file or on a read error.
    int next() {
        if (pos_ == len_ && !fill()) return -1;
        return area_.data[pos_++];
    }

    bool read(uint8_t* out, unsigned n) {
        for (unsigned i = 0; i < n; ++i) {
            int c = next();
            if (c < 0) return false;
            out[i] = uint8_t(c);
        }
        return true;
    }

    // The last n bytes of the file, when they lie after the header.
    bool read_tail(uint8_t* out, unsigned n) {
        const long length = dos::filelength(handle_);
        if (length < long(sizeof(PCXHEADER) + n) || dos::lseek(handle_, length - n, 0) < 0)
            return false;
        pos_ = len_ = 0;
        return read(out, n);
    }

  private:
    bool fill() {
        int n = dos::read(handle_, area_.data, area_.size);
        if (n <= 0) return false;
        pos_ = 0;
        len_ = unsigned(n);
        return true;
    }

    int handle_;
    const detail::WorkArea& area_ = detail::work_area();
    unsigned pos_ = 0, len_ = 0;
};

int read_header(FileReader& file, PCXHEADER* header) {
    if (detail::work_area().data == nullptr) return gxERR_BUFFER;
    if (!file.is_open()) return gxERR_OPEN;
    uint8_t bytes[128];
    if (!file.read(bytes, sizeof bytes)) return gxERR_READ;
    detail::decode_header(bytes, header);
    return header->manuf == 10 ? gxSUCCESS : gxERR_FORMAT;
}

// The picture as the header describes it, once the header is known to be one we read.
struct Layout {
    int width, height;
    int nplanes, bitpx;
    int bplin;
    int bits() const { return nplanes * bitpx; }
};

bool supported_pixels(const PCXHEADER& h) {
    const bool packed =
        h.nplanes == 1 && (h.bitpx == 1 || h.bitpx == 2 || h.bitpx == 4 || h.bitpx == 8);
    const bool planar = h.bitpx == 1 && h.nplanes >= 2 && h.nplanes <= 4;
    return packed || planar;
}

int check_format(const PCXHEADER& h, Layout* layout) {
    const bool version_known = h.hard == 0 || (h.hard >= 2 && h.hard <= 5);
    if (!version_known || h.encod != 1 || !supported_pixels(h)) return gxERR_FORMAT;
    if (h.x2 < h.x1 || h.y2 < h.y1) return gxERR_FORMAT;
    *layout = {h.x2 - h.x1 + 1, h.y2 - h.y1 + 1, h.nplanes, h.bitpx, h.bplin};
    if (long(h.bplin) * 8 < long(layout->width) * h.bitpx) return gxERR_FORMAT;
    return gxSUCCESS;
}

// Opens the file and reads a header we can draw.
int open_picture(FileReader& file, PCXHEADER* header, Layout* layout) {
    if (int code = read_header(file, header); code != gxSUCCESS) return code;
    return check_format(*header, layout);
}

// Run-length decoding; a run may go on into the next line, as some writers let it.
class RleDecoder {
  public:
    explicit RleDecoder(FileReader& file) : file_(file) {}

    bool fill(uint8_t* line, size_t n) {
        for (size_t i = 0; i < n;) {
            if (run_ > 0) {
                line[i++] = value_;
                --run_;
                continue;
            }
            int c = file_.next();
            if (c < 0) return false;
            if ((c & 0xC0) != 0xC0) {
                line[i++] = uint8_t(c);
                continue;
            }
            int v = file_.next();
            if (v < 0) return false;
            run_ = c & 0x3F;
            value_ = uint8_t(v);
        }
        return true;
    }

  private:
    FileReader& file_;
    int run_ = 0;
    uint8_t value_ = 0;
};

// Pixel x of a decoded line: bitpx bits from each plane, plane 0 the lowest.
int pixel_at(const uint8_t* line, const Layout& l, int x) {
    const int bit = x * l.bitpx;
    const int shift = 8 - l.bitpx - bit % 8;
    const int mask = (1 << l.bitpx) - 1;
    int value = 0;
    for (int plane = 0; plane < l.nplanes; ++plane) {
        const uint8_t byte = line[plane * l.bplin + bit / 8];
        value |= ((byte >> shift) & mask) << (plane * l.bitpx);
    }
    return value;
}

int draw(FileReader& file, const Layout& l, int x, int y) {
    vga::Screen& screen = vga::screen();
    std::vector<uint8_t> line(size_t(l.nplanes) * l.bplin);
    RleDecoder rle(file);
    int code = gxSUCCESS;
    for (int row = 0; row < l.height; ++row) {
        if (!rle.fill(line.data(), line.size())) {
            code = gxERR_READ;
            break;
        }
        uint8_t* out = &screen.pixels[size_t(y + row) * screen.width + x];
        for (int col = 0; col < l.width; ++col)
            out[col] = uint8_t(pixel_at(line.data(), l, col));
    }
    screen.changed = true;
    return code;
}

// The colours of a file of up to 16 colours: from the header, or the defaults of files
// that carry none (black and white, or the 16 EGA colours).
void header_palette(const PCXHEADER& h, int bits, uint8_t* palette) {
    const bool carries_none =
        h.hard == 3 || std::all_of(h.clrma, h.clrma + 48, [](uint8_t b) { return b == 0; });
    if (!carries_none) {
        for (int i = 0; i < 48; ++i)
            palette[i] = byte_to_dac(h.clrma[i]);
        return;
    }
    if (bits == 1) {
        palette[3] = palette[4] = palette[5] = 63;
        return;
    }
    for (int i = 0; i < 48; ++i)
        palette[i] = vga::ega_colours[i / 3][i % 3];
}

// The 256-colour palette: a 0x0C byte and 768 colour bytes closing the file.
int trailer_palette(FileReader& file, uint8_t* palette) {
    std::array<uint8_t, 769> tail;
    if (!file.read_tail(tail.data(), unsigned(tail.size())) || tail[0] != 0x0C)
        return gxERR_NOPALETTE;
    for (size_t i = 0; i < 768; ++i)
        palette[i] = byte_to_dac(tail[1 + i]);
    return gxSUCCESS;
}

} // namespace

int pcxGetFileHeader(const char* name, PCXHEADER* header) {
    FileReader file(name);
    return read_header(file, header);
}

int pcxGetFileType(const char* name) {
    FileReader file(name);
    PCXHEADER header;
    Layout l;
    if (int code = open_picture(file, &header, &l); code != gxSUCCESS) return code;
    for (const DisplayType& t : display_types())
        if (t.colour_bits >= l.bits() && t.width >= l.width && t.height >= l.height) return t.code;
    return gxERR_SIZE;
}

int pcxGetFilePalette(int type, const char* name, uint8_t* palette) {
    if (find_display_type(type) == nullptr) return gxERR_TYPE;
    FileReader file(name);
    PCXHEADER header;
    Layout l;
    if (int code = open_picture(file, &header, &l); code != gxSUCCESS) return code;
    std::fill(palette, palette + 768, 0);
    if (l.bits() == 8) return trailer_palette(file, palette);
    header_palette(header, l.bits(), palette);
    return gxSUCCESS;
}

int pcxFileDisplay(const char* name, int x, int y, int page) {
    if (int code = detail::check_screen_access(page); code != gxSUCCESS) return code;
    FileReader file(name);
    PCXHEADER header;
    Layout l;
    if (int code = open_picture(file, &header, &l); code != gxSUCCESS) return code;
    const DisplayType& display = *detail::selected_display();
    if (x < 0 || y < 0 || x + l.width > display.width || y + l.height > display.height)
        return gxERR_SIZE;
    return draw(file, l, x, y);
}

} // namespace gx
