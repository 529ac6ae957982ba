// The graphics driver choice: first-run questions, or QV.CFG on later runs.
#pragma once
#include <cstdint>

namespace qv {

using autodetect_fn = int16_t (*)();

struct bgi_drivers {
    char name[14];
    char description[51];
    int16_t max_mode;
    char mode_descriptions[6][51];
    uint8_t RGB_palette_allowed;
    autodetect_fn autodetect_function_pointer;
    int16_t autodetect_result;
    int16_t autodetect_comment;
};
extern bgi_drivers driver_info[16];

extern int16_t driver_to_use;
extern int16_t mode_to_use;
extern int16_t pcx_mode;
extern int16_t select_driver_mode;
extern int16_t driver_2nd_no;

void select_driver(char* name, autodetect_fn* autodetect_pointer, uint8_t* RGB_palette_allowed);
int16_t dummy_autodetect();

// Reads the driver and mode (and a generic driver's PCX family) from the first count bytes
// of a QV.CFG; false when the text is not a proper configuration.
bool parse_config(const char* string, int count);

// The working 640 x 480 x 256 mode and PCX display type of a driver (-1 where it has none;
// the generic driver 11 takes its type from the PCX family).
struct working_mode {
    int16_t mode;
    int16_t gxtype;
};
working_mode working_mode_of(int16_t driver);

// The PCX display type of an adapter family of the first-run list (1..7), or -1.
int16_t gxtype_of_family(int16_t family);

} // namespace qv
