// The driver's calls: settings, init, the background job's start, stop and pause.
#include "platform/sbkit/driver.h"

#include <thread>

#include "platform/sbkit/ctvdsk_image.h"
#include "platform/sbkit/sbkit.h"

namespace sb::driver {
namespace {

Job the_job; // outlives state, whose destructor stops the job

// Whether init found the card, the status word given by function 5, and the thread of the last
// job.
struct State {
    bool ready = false;
    std::atomic<uint16_t>* status = nullptr;
    std::thread worker;
    ~State() { join_worker(); }
    // The stop flag is set first, so a running job ends before the join returns; a job that has
    // already finished is simply joined.
    void join_worker() {
        if (!worker.joinable()) return;
        the_job.stop = true;
        worker.join();
    }
} state;

// False until function 5 has given the status word; the worker clears the word once run() returns.
bool running() {
    return state.status && *state.status != 0;
}

// A new job starts with no request pending and no error.
void clear_requests(Job& j) {
    j.stop = false;
    j.paused = false;
    j.break_mode = -1;
    j.drv_error = 0;
    j.ext_error = 0;
}

unsigned refuse(int error) {
    fail(error);
    return unsigned(error);
}

// Starts a job on its own thread once start() has set it up without error.
template <class Start> unsigned start_job(Start start, void (*run)()) {
    if (running()) return refuse(DRV_BUSY);
    if (!state.ready || !state.status) return refuse(DRV_NOT_READY);
    // A finished job's thread must be joined before state.worker is assigned, because assigning
    // over a joinable std::thread calls std::terminate.
    state.join_worker();
    // Without this, a stop or pause left over from the previous job would apply to the new one.
    clear_requests(job());
    int error = start();
    // start() has already recorded the error through fail(), and the status word stays 0.
    if (error != 0) return unsigned(error);
    *state.status = 1;
    // The status pointer is captured by value, so a later function 5 cannot move which word this
    // job clears.
    state.worker = std::thread([run, status = state.status] {
        run();
        *status = 0;
    });
    return 0;
}

unsigned init(unsigned kilobytes) {
    state.join_worker();
    job().drv_error = 0;
    job().ext_error = 0;
    // Example: 32 gives 32768 bytes, and 0 gives the 16384 default.
    job().chunk = kilobytes ? size_t(kilobytes) * 1024 : 16384;
    state.ready = sbc_check_card() != 0;
    if (!state.ready) fail(DRV_NO_CARD);
    return state.ready ? 0 : DRV_NO_CARD;
}

void terminate() {
    state.join_worker();
    state.ready = false;
}

} // namespace

Job& job() {
    return the_job;
}

void reset() {
    terminate();
    state.status = nullptr;
    Job& j = job();
    clear_requests(j);
    j.speaker_on = true;
    j.chunk = Job{}.chunk;
}

void fail(int drv_error, int ext_error) {
    job().drv_error = drv_error;
    job().ext_error = ext_error;
}

void entry(Regs& r) {
    using namespace image;
    switch (r.bx) {
    case FN_VERSION:
        r.ax = kVersion;
        break;
    case FN_BASE:
    case FN_INT:
    case FN_DMA:
        break; // the host's audio answers at any settings
    case FN_INIT:
        r.ax = init(r.ax);
        break;
    case FN_STATUS_ADDR:
        state.status = r.status;
        break;
    case FN_SPEAKER:
        job().speaker_on = r.ax != 0;
        break;
    case FN_OUTPUT:
        // r is captured by reference; this is safe only because start_job calls start() before it
        // returns.
        r.ax = start_job([&r] { return start_output(int(r.ax)); }, run_output);
        break;
    case FN_INPUT:
        r.ax = start_job([&r] { return start_input(int(r.ax), r.dx); }, run_input);
        break;
    case FN_STOP:
        job().stop = true;
        break;
    case FN_TERMINATE:
        terminate();
        break;
    case FN_PAUSE:
        job().paused = true;
        break;
    case FN_CONTINUE:
        job().paused = false;
        break;
    case FN_BREAK_LOOP:
        // Any nonzero ax means breaking at once.
        job().break_mode = r.ax ? 1 : 0;
        break;
    case FN_ERROR:
        r.ax = unsigned(job().drv_error.load());
        r.dx = unsigned(job().ext_error.load());
        break;
    default:
        r.ax = DRV_BAD_FUNCTION;
        break;
    }
}

} // namespace sb::driver
