// Build-time generator: turns Debian's console font (PSF1 or PSF2, gzipped) and three
// Hershey fonts (.jhf) into C++ tables for the graphics library.
//   gen_fonts OUT.cpp CONSOLE.psf.gz COMPLEX.jhf GOTHIC.jhf SANSSERIF.jhf
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/graphics/fonts.h"

namespace {

[[noreturn]] void fail(const std::string& why) {
    throw std::runtime_error(why);
}

std::string gunzip(const std::string& path) {
    gzFile in = gzopen(path.c_str(), "rb");
    if (!in) fail("cannot open " + path);
    std::string out;
    char chunk[4096];
    int n;
    while ((n = gzread(in, chunk, sizeof chunk)) > 0)
        out.append(chunk, static_cast<size_t>(n));
    gzclose(in);
    if (n < 0) fail("cannot decompress " + path);
    return out;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot open " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Code page 437 in Unicode, 0x00..0xFF (0x00 has no glyph).
const char* const cp437_utf8 = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
                               " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
                               "`abcdefghijklmnopqrstuvwxyz{|}~⌂"
                               "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»"
                               "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
                               "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0";

// Decodes one UTF-8 sequence at s[i], advancing i; returns 0xFFFD when malformed.
uint32_t next_utf8(const std::string& s, size_t& i) {
    const auto b = static_cast<uint8_t>(s[i++]);
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    uint32_t cp = extra == 3 ? b & 0x07u : extra == 2 ? b & 0x0Fu : extra == 1 ? b & 0x1Fu : b;
    for (; extra > 0; --extra) {
        if (i >= s.size()) return 0xFFFD;
        cp = (cp << 6) | (static_cast<uint8_t>(s[i++]) & 0x3Fu);
    }
    return cp;
}

std::array<uint32_t, 256> cp437_table() {
    std::array<uint32_t, 256> table{};
    const std::string s = cp437_utf8;
    size_t i = 0;
    for (size_t code = 1; code < 256; ++code) {
        if (i >= s.size()) fail("code page table too short");
        table[code] = next_utf8(s, i);
    }
    if (i != s.size()) fail("code page table too long");
    return table;
}

const uint8_t* bytes_at(const std::string& d, size_t at) {
    return reinterpret_cast<const uint8_t*>(d.data()) + at;
}

uint32_t le32(const std::string& d, size_t at) {
    if (at + 4 > d.size()) fail("console font header truncated");
    return platform::get_le(bytes_at(d, at), 4);
}

struct ConsoleFont {
    std::vector<std::array<uint8_t, 8>> glyphs;
    std::map<uint32_t, size_t> glyph_of; // code point -> glyph index
};

// The PSF unicode table: for each glyph, code points up to a terminator; a sequence
// marker starts combining sequences, which are skipped.
void read_psf1_table(const std::string& d, size_t at, ConsoleFont& font) {
    for (size_t g = 0; g < font.glyphs.size(); ++g) {
        bool in_sequence = false;
        for (;;) {
            if (at + 2 > d.size()) fail("console font unicode table truncated");
            const uint32_t u = platform::get_le(bytes_at(d, at), 2);
            at += 2;
            if (u == 0xFFFF) break;
            if (u == 0xFFFE)
                in_sequence = true;
            else if (!in_sequence)
                font.glyph_of.emplace(u, g);
        }
    }
}

void read_psf2_table(const std::string& d, size_t at, ConsoleFont& font) {
    for (size_t g = 0; g < font.glyphs.size(); ++g) {
        bool in_sequence = false;
        for (;;) {
            if (at >= d.size()) fail("console font unicode table truncated");
            const auto b = static_cast<uint8_t>(d[at]);
            if (b == 0xFF) {
                ++at;
                break;
            }
            if (b == 0xFE) {
                ++at;
                in_sequence = true;
                continue;
            }
            const uint32_t u = next_utf8(d, at);
            if (!in_sequence) font.glyph_of.emplace(u, g);
        }
    }
}

void read_glyphs(const std::string& d, size_t at, size_t count, size_t bytes_per_glyph,
                 ConsoleFont& font) {
    if (bytes_per_glyph != 8) fail("console font is not 8 x 8");
    if (at + count * 8 > d.size()) fail("console font glyphs truncated");
    font.glyphs.resize(count);
    for (size_t g = 0; g < count; ++g)
        for (size_t row = 0; row < 8; ++row)
            font.glyphs[g][row] = static_cast<uint8_t>(d[at + g * 8 + row]);
}

ConsoleFont read_console_font(const std::string& path) {
    const std::string d = gunzip(path);
    ConsoleFont font;
    if (d.size() >= 4 && static_cast<uint8_t>(d[0]) == 0x36 && static_cast<uint8_t>(d[1]) == 0x04) {
        const auto mode = static_cast<uint8_t>(d[2]);
        read_glyphs(d, 4, (mode & 0x01) ? 512 : 256, static_cast<uint8_t>(d[3]), font);
        if (mode & 0x06) read_psf1_table(d, 4 + font.glyphs.size() * 8, font);
    } else if (le32(d, 0) == 0x864AB572) {
        const uint32_t header = le32(d, 8), flags = le32(d, 12), count = le32(d, 16);
        const uint32_t bytes = le32(d, 20), height = le32(d, 24), width = le32(d, 28);
        if (width != 8 || height != 8) fail("console font is not 8 x 8");
        read_glyphs(d, header, count, bytes, font);
        if (flags & 1) read_psf2_table(d, header + count * bytes, font);
    } else {
        fail(path + " is not a PSF font");
    }
    return font;
}

// Glyphs in code page 437 order: the font's unicode table decides; without one the
// font is taken to be in that order already. Codes the font cannot show stay blank.
std::array<std::array<uint8_t, 8>, 256> cp437_glyphs(const ConsoleFont& font) {
    std::array<std::array<uint8_t, 8>, 256> out{};
    const auto table = cp437_table();
    for (size_t code = 1; code < 256; ++code) {
        if (font.glyph_of.empty()) {
            if (code < font.glyphs.size()) out[code] = font.glyphs[code];
            continue;
        }
        const auto it = font.glyph_of.find(table[code]);
        if (it != font.glyph_of.end())
            out[code] = font.glyphs[it->second];
        else if (code >= 32 && code <= 126)
            fail("console font lacks ASCII " + std::to_string(code));
    }
    return out;
}

struct Point {
    int x, y; // bgi::pen_up marks a pen lift
};

struct Glyph {
    int left = 0, right = 0;
    std::vector<Point> points;
};

// A Hershey .jhf file: per glyph a 5-column number, a 3-column pair count, then that many
// coordinate pairs (letters, 'R' = 0; " R" lifts the pen); the first pair is the glyph's
// left and right extent. Long records may continue on the next line.
std::vector<Glyph> read_hershey(const std::string& path) {
    std::istringstream in(read_text(path));
    std::vector<Glyph> glyphs;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() < 8) continue;
        const int pairs = std::stoi(line.substr(5, 3));
        std::string data = line.substr(8);
        while (static_cast<int>(data.size()) < 2 * pairs && std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            data += line;
        }
        if (pairs < 1 || static_cast<int>(data.size()) < 2 * pairs)
            fail(path + ": truncated glyph");
        Glyph g;
        g.left = data[0] - 'R';
        g.right = data[1] - 'R';
        for (int k = 1; k < pairs; ++k) {
            const char a = data[2 * static_cast<size_t>(k)],
                       b = data[2 * static_cast<size_t>(k) + 1];
            if (a == ' ' && b == 'R')
                g.points.push_back({bgi::pen_up, bgi::pen_up});
            else
                g.points.push_back({a - 'R', b - 'R'});
        }
        glyphs.push_back(std::move(g));
    }
    if (glyphs.size() < 95) fail(path + ": fewer than 95 glyphs");
    glyphs.resize(96); // ASCII 32..127
    return glyphs;
}

void write_bitmap_font(std::ostream& out, const std::array<std::array<uint8_t, 8>, 256>& glyphs) {
    out << "const uint8_t default_font_glyphs[256][8] = {\n";
    for (const auto& g : glyphs) {
        out << "    {";
        for (size_t row = 0; row < 8; ++row)
            out << (row ? ", " : "") << static_cast<int>(g[row]);
        out << "},\n";
    }
    out << "};\n\n";
}

// Cap height and baseline come from the capital H, which every Hershey alphabet draws
// from the cap line to the baseline.
void write_stroke_font(std::ostream& out, const std::string& name,
                       const std::vector<Glyph>& glyphs) {
    out << "static const StrokePoint " << name << "_points[] = {\n";
    size_t first = 0;
    std::ostringstream table;
    for (const auto& g : glyphs) {
        table << "    {" << g.left << ", " << g.right << ", " << first << ", " << g.points.size()
              << "},\n";
        out << "   ";
        for (const auto& p : g.points)
            out << " {" << p.x << ", " << p.y << "},";
        out << "\n";
        first += g.points.size();
    }
    out << "};\n\nstatic const StrokeGlyph " << name << "_glyphs[96] = {\n"
        << table.str() << "};\n\n";
    const auto& h = glyphs['H' - 32].points;
    int top = 127, base = -127;
    for (const auto& p : h)
        if (p.x != bgi::pen_up) top = std::min(top, p.y), base = std::max(base, p.y);
    out << "const StrokeFont " << name << "_font = {" << top << ", " << base << ", " << name
        << "_glyphs, " << name << "_points};\n\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(
            stderr,
            "usage: gen_fonts OUT.cpp CONSOLE.psf.gz COMPLEX.jhf GOTHIC.jhf SANSSERIF.jhf\n");
        return 2;
    }
    try {
        std::ostringstream out;
        out << "// Generated by generators/gen_fonts from Debian's font packages. Do not edit.\n"
               "#include \"platform/graphics/fonts.h\"\n\nnamespace bgi {\n\n";
        write_bitmap_font(out, cp437_glyphs(read_console_font(argv[2])));
        write_stroke_font(out, "complex", read_hershey(argv[3]));
        write_stroke_font(out, "gothic", read_hershey(argv[4]));
        write_stroke_font(out, "sansserif", read_hershey(argv[5]));
        out << "} // namespace bgi\n";
        std::ofstream file(argv[1], std::ios::binary);
        file << out.str();
        if (!file.flush()) fail(std::string("cannot write ") + argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen_fonts: %s\n", e.what());
        return 1;
    }
    return 0;
}
