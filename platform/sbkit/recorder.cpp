// Recording: samples from the host's capture device become a Creative Voice File with
// one sound block (a new one each time a block's 24-bit length is full). The file is
// valid at every moment: samples and a new terminator are written first, then the block
// length is brought up to date, several times a second. A failed write puts the
// terminator back where it was and cuts the file after it, so the samples counted so far
// stay a valid file. The file given is taken over only once the capture device is open.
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

constexpr auto kPollInterval = std::chrono::milliseconds(50);
constexpr uint32_t kMaxBlockSamples = voc::kMaxBlockLength - 2; // less time constant, pack

struct Writer {
    int handle = -1;
    uint8_t time_constant = 0;
    long block_at = 0;          // the open block's header
    uint32_t block_samples = 0; // samples counted in its length
    long end = 0;               // where the terminator is
    std::vector<uint8_t> out;   // bytes of one write
} writer;

bool write_at(long position, const uint8_t* bytes, size_t count) {
    if (dos::lseek(writer.handle, position, 0) != position) return false;
    return dos::write(writer.handle, bytes, unsigned(count)) == int(count);
}

// Cuts off what follows the terminator: an older file's rest, or samples half written.
bool end_file_after_terminator() {
    const long after = writer.end + 1;
    return dos::lseek(writer.handle, after, 0) == after && dos::write(writer.handle, "", 0) == 0;
}

// A short write sets no DOS error: the disk was full.
void fail_write(int dos_error) {
    fail(DRV_WRITE, dos_error ? dos_error : dos::ERROR_DISK_FULL);
}

void write_failed() {
    int dos_error = dos::extended_error();
    const uint8_t end_mark = voc::END;
    if (write_at(writer.end, &end_mark, 1)) end_file_after_terminator();
    fail_write(dos_error);
}

void begin_block(uint32_t samples) {
    // Byte by byte: GCC 12 warns falsely about a range insert into the cleared buffer.
    for (uint8_t byte : voc::sound_block_header(samples, writer.time_constant))
        writer.out.push_back(byte);
}

// Writes as many samples as the open block (or a new one) takes after the last, then
// brings the block length up to date. Returns the samples written, or 0 on a write error.
size_t append(const uint8_t* samples, size_t count) {
    bool new_block = writer.block_samples == kMaxBlockSamples;
    uint32_t taken = new_block ? 0 : writer.block_samples;
    count = std::min<size_t>(count, kMaxBlockSamples - taken);
    writer.out.clear();
    if (new_block) begin_block(uint32_t(count));
    writer.out.insert(writer.out.end(), samples, samples + count);
    writer.out.push_back(voc::END);
    if (!write_at(writer.end, writer.out.data(), writer.out.size())) return 0;
    if (new_block) writer.block_at = writer.end;
    writer.block_samples = taken + uint32_t(count);
    writer.end += long(writer.out.size() - 1);
    uint8_t length[3];
    platform::put_le(length, writer.block_samples + 2, 3);
    return new_block || write_at(writer.block_at + 1, length, 3) ? count : 0;
}

bool append_all(const uint8_t* samples, size_t count) {
    while (count > 0) {
        size_t done = append(samples, count);
        if (done == 0) return false;
        samples += done;
        count -= done;
    }
    return true;
}

// Moves everything captured so far into the file; false after a write error.
bool drain(std::vector<uint8_t>& buffer) {
    size_t got;
    while ((got = host::current().capture_read(buffer.data(), buffer.size())) > 0) {
        if (!append_all(buffer.data(), got)) {
            write_failed();
            return false;
        }
    }
    return true;
}

} // namespace

int start_input(int handle, unsigned rate) {
    rate = std::clamp(rate, 4000u, 44100u); // what the card's time constant can give
    writer = Writer{};
    writer.handle = handle;
    writer.time_constant = voc::time_constant_of(rate);
    std::string error;
    if (!host::current().capture_open(voc::rate_of_time_constant(writer.time_constant), error)) {
        fail(DRV_NO_INPUT);
        return DRV_NO_INPUT;
    }
    auto header = voc::file_header();
    writer.out.assign(header.begin(), header.end());
    begin_block(0);
    writer.out.push_back(voc::END);
    writer.block_at = long(voc::kHeaderSize);
    writer.end = long(writer.out.size() - 1);
    if (!write_at(0, writer.out.data(), writer.out.size()) || !end_file_after_terminator()) {
        int dos_error = dos::extended_error();
        host::current().capture_close();
        fail_write(dos_error);
        return DRV_WRITE;
    }
    return 0;
}

void run_input() {
    std::vector<uint8_t> buffer(job().chunk);
    for (;;) {
        bool last_pass = job().stop || host::current().capture_ended();
        if (!drain(buffer) || last_pass) break;
        std::this_thread::sleep_for(kPollInterval);
    }
    host::current().capture_close();
}

} // namespace sb::driver
