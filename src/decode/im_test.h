// Test patterns in the picture window and the two level bars beside it.
#pragma once

namespace qv {

int gray();         // 16 vertical bars in every fourth gray level
int rainbow();      // 16 vertical bars in the standard colours
int gray_pixels();  // diagonal stripes of 2 x 2 squares
int gray_vert();    // the gray level bar: entries 16..79 top to bottom
int rainbow_vert(); // the colour level bar: entries 0..15

} // namespace qv
