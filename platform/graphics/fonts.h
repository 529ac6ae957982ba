// The fonts linked into the graphics library, generated at build time (generators/gen_fonts):
// the 8 x 8 console font in code page 437 order and three Hershey stroked fonts.
#pragma once
#include <cstdint>

#include "platform/graphics/graphics.h"

namespace bgi {

extern const uint8_t default_font_glyphs[256][8]; // row by row, bit 7 = leftmost pixel

// Hershey coordinates: x to the right, y downwards, in font units.
struct StrokePoint {
    int8_t x, y; // x == pen_up lifts the pen before the next point
};
constexpr int8_t pen_up = -128;

struct StrokeGlyph {
    int8_t left, right;    // the glyph's extent; the advance is right - left
    uint16_t first, count; // its points in the font's point table
};

struct StrokeFont {
    int8_t top;                // y of the cap line
    int8_t baseline;           // y of the baseline
    const StrokeGlyph* glyphs; // ASCII 32..127
    const StrokePoint* points;
};

// Calls segment(x0, y0, x1, y1) for each pen stroke of a glyph in drawing order, in font units.
template <class Segment>
void each_stroke(const StrokeFont& font, const StrokeGlyph& glyph, Segment&& segment) {
    const StrokePoint* from = nullptr; // the last point, while the pen is down
    for (int i = 0; i < glyph.count; ++i) {
        const StrokePoint* to = font.points + glyph.first + i;
        if (to->x == pen_up) {
            from = nullptr;
            continue;
        }
        if (from) segment(from->x, from->y, to->x, to->y);
        from = to;
    }
}

} // namespace bgi
