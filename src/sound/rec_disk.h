// Recording a picture into TEMP.VOC through the voice driver, and what recording and
// playback share: the card checks, the driver's run and its error display.
#pragma once
#include <cstdint>

namespace qv {

// 1 when the last recording or playback ended with an error in the status area.
extern int16_t VOICE_ERROR;

int record_to_disk();                   // F2: records TEMP.VOC until Esc or the driver ends
int RecordFile(const char* szFilename); // creates the file and records into it
int RecordUntilStopped();               // waits for the driver, Esc stops it
int ShowError();                        // the driver's (or DOS's) error number

// Card checks, driver load, ctvd_init with n, action on szFilename, ctvd_terminate; the
// messages of the checks go to (385, yFirst) and (385, ySecond). The driver's block is
// given back afterwards.
int RunVoiceDriver(int n, int (*action)(const char*), const char* szFilename, int yFirst,
                   int ySecond);

// What a recording or a playback shows: its two lines while the driver runs, the routine
// that waits for the driver, and the closing message when it ended without an error.
struct DriverRun {
    int yFirst, ySecond;
    const char* szRunning[2];
    int (*Wait)();
    int yEnded;
    const char* szEnded;
};

// After the driver was started (started: its result), shows the run and how it ended.
int ShowDriverRun(int started, const DriverRun& run);

// "Create file error" and the name, after clearing the status area.
int FileError(const char* szFilename, int yFirst, int ySecond);

} // namespace qv
