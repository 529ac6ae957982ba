// File names typed in the status area, and the picture window saved to and loaded from PCX.
#pragma once
#include <cstdint>

namespace qv {

// Asks for a name (up to eight characters) and renames TEMP.VOC to it with ".VOC";
// "FILE NOT FOUND" when the rename fails. FILE_NAME holds the typed name either way.
int name_voc_temp();
// Asks for the name to save the picture under, ".PCX" appended, into FILE_NAME;
// CANCEL = 1 when left with Esc, 0 when a name was finished.
int name_pcx_temp();

extern int16_t retcode; // status of the last toolkit call of pcx_save or pcx_load (0: done)

// Writes the inside of the picture window to FILE_NAME as PCX with the palette in force;
// the outcome is written in the caption line.
int pcx_save();
// Draws the PCX picture FILE_NAME with its top-left pixel at the window's (343,101) when it
// is at most 257 x 257, leaving the palette alone; the outcome is written in the caption line.
int pcx_load();

} // namespace qv
