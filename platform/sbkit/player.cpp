// Playback: the voice file's blocks are read from the open file as they are played, in
// the background: sound blocks (1, 9 and continuations) at their own rates, silence,
// repeat loops, markers and text skipped, and the terminator (or the file's end) ends it.
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/bytes.h"
#include "platform/dos/dos.h"
#include "platform/host/host.h"
#include "platform/sbkit/driver.h"
#include "platform/sbkit/sbkit.h"
#include "platform/sbkit/voc.h"

namespace sb::driver {
namespace {

constexpr auto kWait = std::chrono::milliseconds(5);

// The voice file being played, read where the player needs it.
struct VoiceFile {
    int handle = -1;
    size_t size = 0;
} file;

// Reads count bytes at offset at; fewer at the file's end, none on a read error (which
// the driver then reports).
size_t read_at(size_t at, uint8_t* bytes, size_t count) {
    if (at >= file.size) return 0;
    count = std::min(count, file.size - at);
    if (dos::lseek(file.handle, long(at), 0) != long(at)) return 0;
    int got = dos::read(file.handle, bytes, unsigned(count));
    if (got < 0) {
        fail(DRV_READ, dos::extended_error());
        return 0;
    }
    return size_t(got);
}

struct Block {
    uint8_t type = voc::END;
    size_t body = 0; // first byte after the block header
    size_t next = 0; // the next block header
};

struct Loop {
    size_t start = 0;  // first block inside the loop
    unsigned left = 0; // passes still to come
    bool endless = false;
    bool active = false;
};

struct Player {
    size_t at = 0;
    int rate = 0;         // the output device's rate, 0 while closed
    bool held = false;    // the device paused
    bool priming = false; // the device not yet started: its queue is filling
    Loop loop;
} player;

enum class Played { done, stopped, broken, failed };

// A little-endian field of up to four bytes; bytes past the file's end count as 0.
uint32_t get_le(size_t at, size_t bytes) {
    uint8_t field[4] = {};
    read_at(at, field, std::min<size_t>(bytes, 4));
    return platform::get_le(field, bytes);
}

Block block_at(size_t at) {
    Block b;
    if (at >= file.size) return b;
    b.type = uint8_t(get_le(at, 1));
    if (b.type == voc::END) return b;
    b.body = std::min(at + voc::kBlockHeaderSize, file.size);
    b.next = std::min<size_t>(b.body + get_le(at + 1, 3), file.size);
    return b;
}

// A pause holds the device at once, with what is queued kept for the resume; so does a
// queue still filling before the start.
void follow_pause() {
    const bool hold = job().paused || player.priming;
    if (hold == player.held) return;
    player.held = hold;
    host::current().playback_pause(hold);
}

// A send held by a pause has not ended, even with its queue taken: a pause just after the
// device took the last samples would otherwise close it before they have sounded.
bool wait_until_played() {
    player.priming = false; // all is queued
    while (host::current().playback_pending() > 0 || player.held) {
        if (job().stop) return false;
        follow_pause();
        std::this_thread::sleep_for(kWait);
    }
    return true;
}

// A send that ran to its end still has its last samples in the device's buffer and the
// sound server's, which closing would drop. A busy machine's server plays them late (more
// than half a second past the device's latency), so they are not timed: silence as long as
// that latency follows them, and the send ends once the device has taken it all. Through
// PulseAudio it takes a buffer only when the server has room for one, so by then the server
// has played the last samples. A stop ends the wait at once, and a device that stops taking
// is given up on.
bool let_out_last_samples() {
    const auto latency = host::current().playback_latency();
    const std::vector<uint8_t> silence(size_t(latency.count()) * size_t(player.rate) / 1000, 0x80);
    if (silence.empty()) return true;
    host::current().playback_write(silence.data(), silence.size());
    const auto give_up = std::chrono::steady_clock::now() + 2 * latency + std::chrono::seconds(1);
    while (host::current().playback_pending() > 0 && std::chrono::steady_clock::now() < give_up) {
        if (job().stop) return false;
        std::this_thread::sleep_for(kWait);
    }
    return true;
}

// Closes the device once all it was given has sounded; false on a stop, which closes it at
// once.
bool played_out() {
    const bool all = !job().stop && wait_until_played() && let_out_last_samples();
    host::current().playback_close();
    return all;
}

bool use_rate(int rate) {
    if (rate == player.rate) return true;
    if (player.rate && !played_out()) return false;
    player.rate = 0;
    std::string error;
    if (!host::current().playback_open(rate, error)) {
        fail(DRV_NO_OUTPUT);
        return false;
    }
    player.rate = rate;
    player.held = false;
    player.priming = true;
    follow_pause();
    return true;
}

// Where the samples come from: count bytes of the file from offset from, or silence.
struct Samples {
    size_t from = 0;
    size_t count = 0;
    bool silent = false;
};

// Plays the samples, keeping about two seconds queued: more than two of the output device's
// buffers (up to a second each) to ride out a busy machine. The device starts once the queue
// holds that much (or all there is): started at once, it takes its first buffer whenever
// its thread comes, and a writer held up by a busy machine would leave that buffer
// part-filled; the device pads it with silence, a gap early in the picture that the
// receiver cannot bridge. A stop closes the device and a pause holds it, so neither waits
// for the queue.
Played play(const Samples& samples, int rate) {
    if (!use_rate(rate)) return job().stop ? Played::stopped : Played::failed;
    std::vector<uint8_t> chunk(std::max<size_t>(size_t(rate) / 50, 1));
    for (size_t done = 0; done < samples.count;) {
        if (job().stop) return Played::stopped;
        if (job().break_mode == 1 && player.loop.active) return Played::broken;
        const bool full = host::current().playback_pending() > 2 * size_t(rate);
        if (full) player.priming = false;
        follow_pause();
        if (job().paused || full) {
            std::this_thread::sleep_for(kWait);
            continue;
        }
        size_t n = std::min(chunk.size(), samples.count - done);
        if (samples.silent || !job().speaker_on) {
            std::fill_n(chunk.begin(), n, uint8_t(0x80));
        } else if (read_at(samples.from + done, chunk.data(), n) != n) {
            return job().drv_error ? Played::failed : Played::done; // the file shrank
        }
        host::current().playback_write(chunk.data(), n);
        done += n;
    }
    return Played::done;
}

Played unplayable() {
    fail(DRV_BAD_BLOCK);
    return Played::failed;
}

Played play_block(const Block& b) {
    size_t length = b.next - b.body;
    switch (b.type) {
    case voc::SOUND:
        if (length < 2) return Played::done;
        if (get_le(b.body + 1, 1) != 0) return unplayable(); // packed
        return play({b.body + 2, length - 2}, voc::rate_of_time_constant(get_le(b.body, 1)));
    case voc::SOUND_RATE: {
        if (length < 12) return Played::done;
        bool pcm8_mono =
            get_le(b.body + 4, 1) == 8 && get_le(b.body + 5, 1) == 1 && get_le(b.body + 6, 2) == 0;
        int rate = int(get_le(b.body, 4));
        if (!pcm8_mono || rate < 1000 || rate > 200000) return unplayable();
        return play({b.body + 12, length - 12}, rate);
    }
    case voc::CONTINUE:
        if (!player.rate) return Played::done; // nothing told the rate
        return play({b.body, length}, player.rate);
    case voc::SILENCE:
        if (length < 3) return Played::done;
        return play({0, get_le(b.body, 2) + 1u, true},
                    voc::rate_of_time_constant(get_le(b.body + 2, 1)));
    default:
        return Played::done; // markers, text, extended settings
    }
}

// The block after the loop's end, for a break that takes place at once.
size_t after_loop_end(size_t at) {
    for (Block b = block_at(at); b.type != voc::END; b = block_at(b.next)) {
        if (b.type == voc::REPEAT_END || b.next <= at) return b.next;
        at = b.next;
    }
    return file.size;
}

// Where to go after a repeat-end block: back to the loop's start, or on.
size_t end_of_pass(size_t next) {
    Loop& loop = player.loop;
    if (!loop.active) return next;
    if (job().break_mode >= 0 || (!loop.endless && loop.left == 0)) {
        loop.active = false;
        job().break_mode = -1;
        return next;
    }
    if (!loop.endless) --loop.left;
    return loop.start;
}

} // namespace

int start_output(int handle) {
    player = Player{};
    long size = dos::filelength(handle);
    if (size < 0) {
        fail(DRV_READ, dos::extended_error());
        return DRV_READ;
    }
    file = VoiceFile{handle, size_t(size)};
    uint8_t header[voc::kHeaderSize];
    bool voice_file = read_at(0, header, sizeof header) == sizeof header &&
                      std::equal(header, header + 19, voc::kText);
    if (job().drv_error) return DRV_READ;
    if (!voice_file) {
        fail(DRV_NOT_VOICE_FILE);
        return DRV_NOT_VOICE_FILE;
    }
    player.at = get_le(20, 2);
    return 0;
}

void run_output() {
    Played last = Played::done;
    for (Block b = block_at(player.at); b.type != voc::END && last != Played::failed;
         b = block_at(player.at)) {
        if (job().stop) break;
        last = play_block(b);
        size_t next = b.next;
        if (last == Played::stopped) break;
        if (last == Played::broken) {
            next = after_loop_end(b.next);
            player.loop.active = false;
            job().break_mode = -1;
        } else if (b.type == voc::REPEAT) {
            unsigned count = get_le(b.body, 2);
            player.loop = Loop{b.next, count, count == 0xFFFF, true};
        } else if (b.type == voc::REPEAT_END) {
            next = end_of_pass(b.next);
        }
        if (next <= player.at && b.type != voc::REPEAT_END) break; // a block that goes nowhere
        player.at = next;
    }
    played_out();
    file = VoiceFile{};
}

} // namespace sb::driver
