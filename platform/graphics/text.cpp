// Text: the 8 x 8 bitmap font and the registered stroked fonts, both directions, all
// justifications. Text is transparent: only the glyphs' own pixels or strokes are drawn.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/graphics/fonts.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/state.h"
#include "platform/vga/vga.h"

namespace bgi {

const char* const hershey_notice =
    "The Hershey fonts were originally created by Dr. A. V. Hershey while working\n"
    "at the U. S. National Bureau of Standards. The format of the font data was\n"
    "originally created by James Hurt, Cognition, Inc.";

namespace {

// Registered font k, counting from 0, is number 5 + k; stroke_font subtracts this again.
constexpr int first_stroke_font = 5;
constexpr size_t max_stroke_fonts = 6;       // numbers 5..10, as in BGI
std::vector<const StrokeFont*> stroke_fonts; // number first_stroke_font + index

} // namespace

void detail::reset_fonts() {
    // Numbering starts again at 5; the font number held in the settings is not changed here.
    stroke_fonts.clear();
}

namespace {

const StrokeFont* stroke_font(int number) {
    // For numbers below 5 the unsigned subtraction wraps, but the explicit check on number rejects
    // them before the index is used.
    const size_t index = static_cast<size_t>(number - first_stroke_font);
    // Null for 0 and for any unregistered number, which the callers read as "use the bitmap font";
    // with two fonts registered, 6 gives the second and 7 gives null.
    return number >= first_stroke_font && index < stroke_fonts.size() ? stroke_fonts[index]
                                                                      : nullptr;
}

const StrokeGlyph* stroke_glyph(const StrokeFont& font, unsigned char c) {
    // Only codes 32..127 have glyphs; other characters are skipped when drawing and add nothing to
    // the width.
    return c >= 32 && c <= 127 ? &font.glyphs[c - 32] : nullptr;
}

// Text-local coordinates: u along the text, v across it (downwards for horizontal text).
// Vertical text is turned a quarter left and reads upwards.
struct Frame {
    int x, y;
    bool vertical;
    int screen_x(double u, double v) const {
        // Vertical text puts v on x and -u on y, so text that advances in u climbs up the screen;
        // lround rounds halves away from zero.
        return x + static_cast<int>(std::lround(vertical ? v : u));
    }
    int screen_y(double u, double v) const {
        return y + static_cast<int>(std::lround(vertical ? -u : v));
    }
};

void bitmap_text(const Frame& f, const char* text, uint8_t value) {
    const auto& st = detail::settings();
    // Each font bit becomes an n x n block: with charsize 2 a cell is 16 pixels, and c / n and r /
    // n pick the bit and row it enlarges.
    const int n = st.charsize, cell = 8 * n;
    const int w = cell * static_cast<int>(std::strlen(text));
    // Both ends of a justified bitmap text are pixels: right or bottom means "ends at".
    const int u0 = st.horiz == LEFT_TEXT ? 0 : st.horiz == CENTER_TEXT ? -w / 2 : -(w - 1);
    // Right or bottom justification makes the last pixel fall on the anchor: "AB" at size 1 is 16
    // wide, so u0 = -15 and its last column lands on u = 0; bottom gives v0 = -7.
    const int v0 = st.vert == TOP_TEXT ? 0 : st.vert == CENTER_TEXT ? -cell / 2 : -(cell - 1);
    for (int k = 0; text[k]; ++k) {
        // Each of the 256 codes has a bitmap glyph, so no character is skipped here.
        const uint8_t* rows = default_font_glyphs[static_cast<unsigned char>(text[k])];
        for (int r = 0; r < 8 * n; ++r)
            for (int c = 0; c < 8 * n; ++c)
                if (rows[r / n] & (0x80 >> (c / n))) {
                    const int u = u0 + k * cell + c, v = v0 + r;
                    detail::plot(f.screen_x(u, v), f.screen_y(u, v), value);
                }
    }
}

double stroke_advance(const StrokeFont& font, const char* text) {
    double units = 0;
    for (const char* p = text; *p; ++p)
        if (const auto* g = stroke_glyph(font, static_cast<unsigned char>(*p)))
            units += g->right - g->left;
    // In font units, before scaling by charsize.
    return units;
}

double stroke_scale() {
    // Size 4 draws a font at its natural size: size 1 gives 0.25, size 10 gives 2.5.
    return detail::settings().charsize / 4.0;
}

void stroke_text(const Frame& f, const StrokeFont& font, const char* text) {
    const auto& st = detail::settings();
    const double s = stroke_scale();
    const double width = stroke_advance(font, text) * s;
    // Top justification puts the cap line on y, bottom the baseline, centre the point halfway
    // between them.
    const double anchor = st.vert == TOP_TEXT      ? font.top
                          : st.vert == CENTER_TEXT ? (font.top + font.baseline) / 2.0
                                                   : font.baseline;
    // Right justification starts the pen a full scaled width before the anchor, so the text ends
    // on it.
    double pen = st.horiz == LEFT_TEXT ? 0 : st.horiz == CENTER_TEXT ? -width / 2 : -width;
    for (const char* p = text; *p; ++p) {
        const auto* g = stroke_glyph(font, static_cast<unsigned char>(*p));
        if (!g) continue;
        // A glyph's own x is measured from its left edge and placed at the pen; y is measured from
        // the anchor line, both scaled.
        const auto u = [&](int x) { return pen + (x - g->left) * s; };
        const auto v = [&](int y) { return (y - anchor) * s; };
        each_stroke(font, *g, [&](int x0, int y0, int x1, int y1) {
            // Each stroke goes through line(), which takes the current colour, clips and marks the
            // screen changed itself.
            line(f.screen_x(u(x0), v(y0)), f.screen_y(u(x0), v(y0)), f.screen_x(u(x1), v(y1)),
                 f.screen_y(u(x1), v(y1)));
        });
        // The pen moves by the glyph's width even when it has no strokes, so a space still takes
        // room.
        pen += (g->right - g->left) * s;
    }
}

} // namespace

int registerbgifont(const StrokeFont* font) {
    // Null is both recorded for graphresult and returned.
    if (!font) {
        detail::set_result(grInvalidFont);
        return grInvalidFont;
    }
    for (size_t k = 0; k < stroke_fonts.size(); ++k)
        if (stroke_fonts[k] == font) return first_stroke_font + static_cast<int>(k);
    if (stroke_fonts.size() >= max_stroke_fonts) {
        detail::set_result(grError);
        return grError;
    }
    stroke_fonts.push_back(font);
    return first_stroke_font + static_cast<int>(stroke_fonts.size() - 1);
}

void settextjustify(int horiz, int vert) {
    // Vertical values 0..2 pass, so CENTER_TEXT (1) works as vertical centring.
    if (horiz < LEFT_TEXT || horiz > RIGHT_TEXT || vert < BOTTOM_TEXT || vert > TOP_TEXT) {
        detail::set_result(grError);
        return;
    }
    detail::settings().horiz = horiz;
    detail::settings().vert = vert;
}

// Size 0 means the font's own size; sizes above 10 are taken as 10.
void settextstyle(int font, int direction, int charsize) {
    // Numbers 0..10 pass this test; any but 0 must also be registered, which the next check asks.
    if (font < DEFAULT_FONT || font >= first_stroke_font + static_cast<int>(max_stroke_fonts)) {
        detail::set_result(grInvalidFontNum);
        return;
    }
    if (font != DEFAULT_FONT && !stroke_font(font)) {
        detail::set_result(grFontNotFound);
        return;
    }
    if (direction != HORIZ_DIR && direction != VERT_DIR) {
        detail::set_result(grError);
        return;
    }
    auto& st = detail::settings();
    st.font = font;
    st.direction = direction;
    // Zero or a negative size picks 1 for the bitmap font and 4, the natural size, for stroked
    // fonts.
    st.charsize = charsize <= 0 ? (font == DEFAULT_FONT ? 1 : 4) : std::min(charsize, 10);
}

void outtextxy(int x, int y, const char* text) {
    // A null text draws nothing and leaves the screen unmarked.
    if (!text) return;
    const auto& st = detail::settings();
    const Frame frame{x, y, st.direction == VERT_DIR};
    if (const StrokeFont* font = stroke_font(st.font))
        stroke_text(frame, *font, text);
    else
        bitmap_text(frame, text, detail::pixel_value(st.color));
    // Needed because plot, which bitmap_text uses, does not mark the screen changed.
    vga::screen().changed = true;
}

int textwidth(const char* text) {
    if (!text) return 0;
    const StrokeFont* font = stroke_font(detail::settings().font);
    // Counts every character, including those without a stroked glyph: "AB" at size 2 is 32.
    if (!font) return 8 * detail::settings().charsize * static_cast<int>(std::strlen(text));
    return static_cast<int>(std::lround(stroke_advance(*font, text) * stroke_scale()));
}

int textheight(const char* text) {
    const StrokeFont* font = stroke_font(detail::settings().font);
    // Ignores the text, so a null text is fine here; the bitmap font's height is 8 per size step.
    if (!font) return 8 * detail::settings().charsize;
    return static_cast<int>(std::lround((font->baseline - font->top) * stroke_scale()));
}

} // namespace bgi
