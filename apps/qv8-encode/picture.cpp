/*
 * Reads a picture file into 8-bit gray, choosing the reader from the file's first bytes and not
 * from its name. read_picture loads the whole file into memory, up to max_file_bytes, and passes
 * the bytes to the PNG, PGM or PCX reader. Each reader fills width, height and one byte per pixel
 * row by row, or leaves a reason in error. Color is reduced by luminance, and sample ranges other
 * than 0 to 255 are rescaled.
 */
#include "apps/qv8-encode/picture.h"

#include <png.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace encoder {

namespace {

// Larger pictures are refused rather than allocated (a header can claim anything).
constexpr size_t max_pixels = size_t(1) << 28;
// Larger files are refused rather than read (a device or a pipe may never end).
constexpr size_t max_file_bytes = size_t(1) << 28;

// The weights are scaled by 1000, and adding 500 rounds to nearest: white 255,255,255 gives
// (255000 + 500) / 1000 = 255.
uint8_t luminance(int r, int g, int b) {
    return uint8_t((299 * r + 587 * g + 114 * b + 500) / 1000);
}

bool read_png(const std::vector<uint8_t>& bytes, Gray& picture, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        error = image.message;
        return false;
    }
    // Asks libpng for one gray byte per pixel whatever the file stores, so PNG_IMAGE_SIZE comes to
    // width times height bytes.
    image.format = PNG_FORMAT_GRAY;
    // Multiplied in size_t so that large header dimensions cannot wrap before the limit is
    // checked.
    if (size_t(image.width) * image.height > max_pixels) {
        error = "picture too large";
        png_image_free(&image);
        return false;
    }
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

// PGM, binary (P5) or plain (P2), any maxval up to 65535.
bool read_pgm(const std::vector<uint8_t>& bytes, Gray& picture, std::string& error) {
    std::string text(bytes.begin(), bytes.end());
    std::istringstream in(text);
    std::string magic;
    in >> magic;
    // Skips whitespace and any # comment running to the end of its line before each number, as PGM
    // headers allow.
    auto next_number = [&](long& value) {
        while (in >> std::ws && in.peek() == '#')
            in.ignore(1 << 30, '\n');
        return bool(in >> value);
    };
    long width = 0, height = 0, maxval = 0;
    if (!next_number(width) || !next_number(height) || !next_number(maxval) || width <= 0 ||
        height <= 0 || maxval <= 0 || maxval > 65535 || width > 65535 || height > 65535) {
        error = "bad PGM header";
        return false;
    }
    const size_t count = size_t(width) * size_t(height);
    if (count > bytes.size()) { // even a plain PGM holds at least a byte per pixel
        error = "PGM ends early";
        return false;
    }
    picture.width = int(width);
    picture.height = int(height);
    picture.pixels.resize(count);
    // Clamps v to maxval, then rounds v times 255 over maxval to nearest: maxval 1000 and v 500
    // give (127500 + 500) / 1000 = 128.
    auto scale = [&](long v) { return uint8_t((std::min(v, maxval) * 255 + maxval / 2) / maxval); };
    if (magic == "P2") {
        for (auto& p : picture.pixels) {
            long v = 0;
            if (!next_number(v) || v < 0) {
                error = "PGM ends early";
                return false;
            }
            p = scale(v);
        }
        return true;
    }
    // Binary samples begin right after one whitespace byte following maxval; tellg then gives
    // their offset into bytes.
    in.get(); // the single blank after maxval
    size_t pos = size_t(in.tellg());
    // A maxval above 255 means two bytes per sample, most significant first, as the loop below
    // combines them.
    const size_t sample_bytes = maxval > 255 ? 2 : 1;
    if (pos + picture.pixels.size() * sample_bytes > bytes.size()) {
        error = "PGM ends early";
        return false;
    }
    for (auto& p : picture.pixels) {
        long v = bytes[pos++];
        if (sample_bytes == 2) v = v << 8 | bytes[pos++];
        p = scale(v);
    }
    return true;
}

// ZSoft PCX, run-length encoded: 8-bit with a palette (or gray without one), 24-bit in
// three planes, and 1-bit black and white.
bool read_pcx(const std::vector<uint8_t>& bytes, Gray& picture, std::string& error) {
    // The 128-byte header comes first, and byte 2, the encoding, must be 1 for run-length data.
    if (bytes.size() < 128 || bytes[2] != 1) {
        error = "not a run-length encoded PCX file";
        return false;
    }
    // Header words are little-endian.
    auto word = [&](size_t at) { return unsigned(bytes[at] | bytes[at + 1] << 8); };
    const unsigned bits = bytes[3], planes = bytes[65], line_bytes = word(66);
    // The window bounds are inclusive: xmin 0 and xmax 639 give a width of 640.
    const int width = int(word(8)) - int(word(4)) + 1, height = int(word(10)) - int(word(6)) + 1;
    const bool supported =
        (bits == 8 && (planes == 1 || planes == 3)) || (bits == 1 && planes == 1);
    // Each plane's line must hold width times bits bits: 640 one-bit pixels need a line_bytes of
    // at least 80.
    if (!supported || width <= 0 || height <= 0 || line_bytes * 8 < unsigned(width) * bits) {
        error = "unsupported PCX layout (8-bit, 24-bit or 1-bit pictures are read)";
        return false;
    }
    const size_t scan = size_t(line_bytes) * planes;
    // One input byte expands to at most 63 output bytes, so a header claiming more than that is
    // refused before the buffer is allocated.
    if (scan * size_t(height) > 63 * bytes.size()) { // more than the runs could hold
        error = "PCX ends early";
        return false;
    }
    std::vector<uint8_t> raw(scan * size_t(height));
    size_t pos = 128, out = 0;
    while (out < raw.size() && pos < bytes.size()) {
        uint8_t b = bytes[pos++];
        size_t count = 1;
        // A byte with its top two bits set starts a run: its low six bits are the count and the
        // next byte is the value. Any other byte stands for itself, and a count of 0 writes
        // nothing.
        if ((b & 0xC0) == 0xC0) {
            count = b & 0x3F;
            if (pos >= bytes.size()) break;
            b = bytes[pos++];
        }
        while (count-- > 0 && out < raw.size())
            raw[out++] = b;
    }
    if (out < raw.size()) {
        error = "PCX ends early";
        return false;
    }
    // The 256-color palette is the file's last 768 bytes, preceded by the byte 0x0C. It is looked
    // for only in 8-bit, one-plane files long enough to hold the header and the palette.
    const bool has_palette =
        bits == 8 && planes == 1 && bytes.size() >= 128 + 769 && bytes[bytes.size() - 769] == 0x0C;
    const uint8_t* palette = has_palette ? &bytes[bytes.size() - 768] : nullptr;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        // A decoded line holds its planes one after another, line_bytes each, so the red, green
        // and blue of column x sit at x, line_bytes + x and 2 line_bytes + x.
        const uint8_t* line = &raw[scan * size_t(y)];
        for (int x = 0; x < width; ++x) {
            uint8_t& p = picture.pixels[size_t(y) * size_t(width) + size_t(x)];
            if (bits == 1)
                p = (line[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
            else if (planes == 3)
                p = luminance(line[x], line[line_bytes + x], line[2 * line_bytes + x]);
            else if (palette)
                p = luminance(palette[3 * line[x]], palette[3 * line[x] + 1],
                              palette[3 * line[x] + 2]);
            else
                p = line[x];
        }
    }
    return true;
}

} // namespace

bool read_picture(const std::string& path, Gray& picture, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    std::vector<uint8_t> bytes;
    char block[65536];
    // The loop also takes the final short block: read fails at end of file, but gcount still says
    // how many bytes arrived.
    while (file.read(block, sizeof block) || file.gcount() > 0) {
        bytes.insert(bytes.end(), block, block + file.gcount());
        if (bytes.size() > max_file_bytes) {
            error = "file too large (over 256 MiB)";
            return false;
        }
    }
    static const uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), png_signature, 8) == 0)
        return read_png(bytes, picture, error);
    if (bytes.size() >= 2 && bytes[0] == 'P' && (bytes[1] == '5' || bytes[1] == '2'))
        return read_pgm(bytes, picture, error);
    // PCX files are recognized only by their first byte, the manufacturer byte 0x0A, after the PNG
    // and PGM tests.
    if (!bytes.empty() && bytes[0] == 0x0A) return read_pcx(bytes, picture, error);
    error = "not a PNG, PCX or PGM picture";
    return false;
}

} // namespace encoder
