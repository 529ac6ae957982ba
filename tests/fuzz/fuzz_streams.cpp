// Arbitrary bytes through the tools' stream readers (VOC, and whatever libsndfile reads),
// arriving through a pipe in pieces of odd sizes as a slow writer hands them out, and the
// same bytes as a regular file. The first byte chooses the channel and the pieces' sizes.
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "audio/audio_input.h"

namespace {

void read_all(audio_input::Source& source) {
    uint8_t samples[4096];
    while (source.read(samples, sizeof samples) > 0) {
    }
}

void feed(int fd, const uint8_t* data, size_t size, size_t step) {
    size_t piece = 1;
    for (size_t done = 0; done < size; piece = piece * step % 509 + 1) {
        const ssize_t n = write(fd, data + done, std::min(piece, size - done));
        if (n <= 0) break;
        done += size_t(n);
    }
    close(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool no_sigpipe = signal(SIGPIPE, SIG_IGN) != SIG_ERR; // a reader may stop early
    if (size == 0 || !no_sigpipe) return 0;
    const unsigned channel = 1 + data[0] % 3;
    const size_t step = 2 + data[0] / 3;
    ++data;
    --size;

    int fds[2];
    if (pipe(fds) != 0) std::abort();
    std::thread writer(feed, fds[1], data, size, step);
    std::string error;
    if (auto source = audio_input::open_stream(fds[0], channel, error)) read_all(*source);
    close(fds[0]); // a reader that stopped early leaves the writer nothing to wait for
    writer.join();

    char path[] = "/tmp/qv8-fuzz-streams-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) std::abort();
    if (write(fd, data, size) != ssize_t(size)) std::abort();
    close(fd);
    if (auto source = audio_input::open(path, {}, error, channel)) read_all(*source);
    unlink(path);
    return 0;
}
