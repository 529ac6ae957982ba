// The graphics library's state shared by its files (not part of the API).
#pragma once
#include <cstdint>

namespace bgi::detail {

struct Settings {
    int color = 15;
    int fill_pattern = SOLID_FILL;
    int fill_color = 15;
    int horiz = LEFT_TEXT;
    int vert = TOP_TEXT;
    int font = DEFAULT_FONT;
    int direction = HORIZ_DIR;
    int charsize = 1;
};

Settings& settings();
void set_result(int code);
void reset_fonts(); // forgets the registered stroked fonts

} // namespace bgi::detail
