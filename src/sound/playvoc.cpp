/*
 * Plays FILE_NAME through the voice driver. playvoc hands OutputFile to RunVoiceDriver, which
 * checks the card and loads the driver. OutputFile then opens the file, turns the speaker on,
 * starts output and lets ShowDriverRun show progress. Meanwhile PlayVoiceInBkgnd polls the
 * keyboard until ct_voice_status drops to 0.
 */
#include "src/sound/playvoc.h"

#include "platform/conio/conio.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "platform/sbkit/sbkit.h"
#include "src/qv.h"
#include "src/sound/rec_disk.h"
#include "src/ui/util.h"

namespace qv {
namespace {

constexpr int kMessageX = 385;
constexpr int kFirstLine = 430;
constexpr int kSecondLine = 441;

void Pause() {
    sb::ctvd_pause();
    bottom_blank();
    bgi::outtextxy(kMessageX, kFirstLine, "Pause.....       ");
    bgi::outtextxy(kMessageX, kSecondLine, "Press any key to continue");
    conio::bioskey(0);
    sb::ctvd_continue();
}

} // namespace

int playvoc() {
    return RunVoiceDriver(16, OutputFile, FILE_NAME, kFirstLine, kSecondLine);
}

int OutputFile(const char* szFilename) {
    static const DriverRun sending{
        kFirstLine,       kSecondLine, {"Sending Picture", "Press ESC to STOP Sending"},
        PlayVoiceInBkgnd, kSecondLine, "Picture complete"};
    int Handle = dos::open(szFilename, dos::O_RDONLY | dos::O_BINARY);
    // A file that cannot be opened ends here through FileError, which sets VOICE_ERROR; the
    // speaker is never switched on.
    if (Handle == -1) return FileError(szFilename, kFirstLine, kSecondLine);
    sb::ctvd_speaker(1);
    ShowDriverRun(sb::ctvd_output(Handle), sending);
    dos::close(Handle);
    return 0;
}

int PlayVoiceInBkgnd() {
    while (sb::ct_voice_status) {
        // bioskey(1) only peeks, so with no key waiting the loop idles and rechecks
        // ct_voice_status instead of blocking.
        if (!conio::bioskey(1)) {
            conio::idle();
            continue;
        }
        // BIOS puts the ASCII code in the low byte; extended keys have 0 there and fall through to
        // default.
        switch (conio::bioskey(0) & 0xFF) {
        case KEY_ENTER:
            sb::ctvd_break_loop(1);
            bottom_blank();
            bgi::outtextxy(kMessageX, kFirstLine, "Break-out takes place immediately");
            break;
        case KEY_ESC:
            sb::ctvd_stop();
            bgi::outtextxy(kMessageX, kFirstLine, "Voice stopped");
            break;
        case KEY_SPACE:
            // Pause waits for a key itself, so the key that resumes playback is used up there and
            // not acted on here.
            Pause();
            break;
        default:
            break; // other keys, extended ones too, are dropped
        }
    }
    return 0;
}

} // namespace qv
