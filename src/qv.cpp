/*
 * Defines the shared globals declared in qv.h. Those without an initializer start at zero.
 */
#include "src/qv.h"

namespace qv {

char FILE_NAME[14] = "temp.voc";
int16_t sync = 1350;
int16_t black = 1500;
int16_t increment = 12;
int16_t EXIT = 0;
int16_t DONE = 0;
int16_t CANCEL = 1;
char buf[20];
char buf_1[20];
palette_VGA color_rgb[256];
int16_t color_num;
signed char color_red, color_green, color_blue;
int16_t gxtype = 0;

} // namespace qv
