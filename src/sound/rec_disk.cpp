/*
 * Runs the voice driver for recording and playback. RunVoiceDriver checks the BLASTER setting, the
 * card, its interrupt and DMA, and loads CTVDSK.DRV. It then initialises the driver, calls the
 * given action, and afterwards terminates and unloads the driver. Actions such as RecordFile start
 * the driver on an open file and pass the start result to ShowDriverRun. ShowDriverRun shows the
 * running lines, waits through the DriverRun's routine, then shows either the closing message or
 * ShowError. VOICE_ERROR is cleared at the start of each run and set to 1 by a failed check, a
 * file error or a driver error.
 */
#include "src/sound/rec_disk.h"

#include <cstdio>

#include "platform/conio/conio.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "platform/sbkit/sbkit.h"
#include "src/qv.h"
#include "src/sound/loaddrv.h"
#include "src/ui/util.h"

namespace qv {

int16_t VOICE_ERROR = 0;

namespace {

constexpr int kMessageX = 385;
constexpr int kFirstLine = 414;
constexpr int kSecondLine = 428;
constexpr unsigned kRecordRate = 12000;

// The checks before the driver runs; the first that fails writes its message.
bool PrepareCard(int yFirst, int ySecond) {
    if (sb::GetEnvSetting() != 0) {
        bgi::outtextxy(kMessageX, yFirst, "BLASTER environment not set");
        bgi::outtextxy(kMessageX, ySecond, "or incomplete or invalid");
        return false;
    }
    // Only bit 2 (value 4) of the check result is tested; with that bit clear the card counts as
    // absent.
    if (!(sb::sbc_check_card() & 4)) {
        bgi::outtextxy(kMessageX, yFirst, "Sound Blaster Card not found");
        bgi::outtextxy(kMessageX, ySecond, "or wrong I/O settings");
        return false;
    }
    if (sb::sbc_test_int() == 0) {
        bgi::outtextxy(kMessageX, yFirst, "Error on interrupt");
        return false;
    }
    if (sb::sbc_test_dma() < 0) {
        bgi::outtextxy(kMessageX, yFirst, "Error on DMA channel");
        return false;
    }
    // The pointer stays in sb::ctvdsk_drv for ctvd_init to use, and RunVoiceDriver clears it after
    // unloading.
    sb::ctvdsk_drv = LoadDriver("CTVDSK.DRV");
    if (!sb::ctvdsk_drv) {
        bgi::outtextxy(kMessageX, yFirst, "Error in loading ctvdsk.drv");
        return false;
    }
    return true;
}

} // namespace

int RunVoiceDriver(int n, int (*action)(const char*), const char* szFilename, int yFirst,
                   int ySecond) {
    // Cleared first, so VOICE_ERROR reflects this run only.
    VOICE_ERROR = 0;
    if (!PrepareCard(yFirst, ySecond)) {
        VOICE_ERROR = 1;
        return 0;
    }
    // When init fails the action never runs and ctvd_terminate is skipped, but the driver block is
    // still given back below.
    if (sb::ctvd_init(n) != 0) {
        ShowError();
    } else {
        action(szFilename);
        sb::ctvd_terminate();
    }
    // The block is freed and the pointer nulled together, so sb::ctvdsk_drv never keeps the
    // address of freed memory.
    UnloadDriver();
    sb::ctvdsk_drv = nullptr;
    return 0;
}

int FileError(const char* szFilename, int yFirst, int ySecond) {
    VOICE_ERROR = 1;
    bottom_blank();
    bgi::outtextxy(kMessageX, yFirst, "Create file error");
    // The name goes through buf_1, whose size cuts it at 19 characters.
    std::snprintf(buf_1, sizeof buf_1, "%s", szFilename);
    bgi::outtextxy(kMessageX, ySecond, buf_1);
    return 0;
}

int record_to_disk() {
    return RunVoiceDriver(32, RecordFile, "TEMP.VOC", kFirstLine, kSecondLine);
}

int ShowDriverRun(int started, const DriverRun& run) {
    // A nonzero start result skips the running display entirely, and ShowError's 0 is returned.
    if (started != 0) return ShowError();
    bottom_blank();
    bgi::outtextxy(kMessageX, run.yFirst, run.szRunning[0]);
    bgi::outtextxy(kMessageX, run.ySecond, run.szRunning[1]);
    run.Wait();
    // Checked only after Wait returns, so an error during the run replaces the closing message.
    if (sb::ctvd_drv_error() != 0) return ShowError();
    bottom_blank();
    bgi::outtextxy(kMessageX, run.yEnded, run.szEnded);
    return 0;
}

int RecordFile(const char* szFilename) {
    static const DriverRun recording{
        kFirstLine,         kSecondLine, {"Recording Picture", "Press ESC to STOP Recording"},
        RecordUntilStopped, kFirstLine,  "Picture recording ended"};
    // an older recording stays until the driver's input has started over it
    int Handle = dos::open(szFilename, dos::O_RDWR | dos::O_BINARY);
    // A new file is created only when no existing one could be opened.
    if (Handle == -1) Handle = dos::creat(szFilename);
    if (Handle == -1) return FileError(szFilename, kFirstLine, kSecondLine);
    // The speaker stays off while recording; OutputFile turns it on for playback.
    sb::ctvd_speaker(0);
    ShowDriverRun(sb::ctvd_input(Handle, kRecordRate), recording);
    dos::close(Handle);
    return 0;
}

int RecordUntilStopped() {
    while (sb::ct_voice_status) {
        if (conio::bioskey(1)) {
            // Only Esc stops the driver; every other key is read and dropped.
            if ((conio::bioskey(0) & 0xFF) == KEY_ESC) sb::ctvd_stop();
        } else {
            conio::idle();
        }
    }
    bottom_blank();
    bgi::outtextxy(kMessageX, kFirstLine, "Picture stopped");
    return 0;
}

int ShowError() {
    VOICE_ERROR = 1;
    std::snprintf(buf_1, sizeof buf_1, "%d", sb::ctvd_drv_error());
    bottom_blank();
    bgi::outtextxy(kMessageX, kFirstLine, "Driver error =");
    bgi::outtextxy(kMessageX, kSecondLine, buf_1);
    int dos_error = sb::ctvd_ext_error();
    // When DOS also reports an error, the area is cleared again, so only the DOS number remains on
    // screen.
    if (dos_error != 0) {
        std::snprintf(buf_1, sizeof buf_1, "%d", dos_error);
        bottom_blank();
        bgi::outtextxy(kMessageX, kFirstLine, "Dos error =");
        bgi::outtextxy(kMessageX, kSecondLine, buf_1);
    }
    return 0;
}

} // namespace qv
