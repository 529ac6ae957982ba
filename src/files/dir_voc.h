// The file browser: pick a sound or picture file of the current directory by its row digit.
#pragma once
#include <cstdint>

namespace qv {

// The names on rows 1..8 of the page shown, and how many there are (0..8).
extern char file_name[8][13];
extern int16_t filesfound;

// List "*.voc" / "*.pcx" over the level bars, eight to a page, and leave the choice (or the
// default "temp.voc     " / "temp.voc") in FILE_NAME; the drawing colour is left red.
int16_t dir_voc();
int16_t dir_pcx();

void clear_file_names(); // every entry twelve blanks

} // namespace qv
