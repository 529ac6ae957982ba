// The help menu, its pages, and the closing notice.
#pragma once

namespace qv {

int help();   // F1 of the main menu: one page per function key until F10 or Esc
void thanks(); // the closing notice on the text console

} // namespace qv
