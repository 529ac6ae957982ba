// The help menu, its pages, and the closing notice.
#pragma once

namespace qv {

int help();    // F1 of the main menu: one page per function key until F10 or Esc
void thanks(); // the closing notice on the text console

// The page texts: help_pages[0] is the opening text, help_pages[k] the page of Fk.
extern const char* const help_pages[10][5];

// The help pages: five lines each in the status area, in the current drawing colour.
// They clear nothing themselves.
void instr_init(); // the opening text
void instr_F1();   // receiving
void instr_F2();   // test images
void instr_F3();   // save and load
void instr_F4();   // sync
void instr_F5();   // black
void instr_F6();   // contrast
void instr_F7();   // audio input
void instr_F8();   // PCX files
void instr_F9();   // VOC files

} // namespace qv
