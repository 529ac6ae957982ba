#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "audio/audio_input.h"
#include "platform/bytes.h"
#include "platform/sbkit/voc.h"

namespace audio_input {

namespace {

namespace voc = sb::voc;

// Bytes from a descriptor as they arrive (a pipe hands out what it has: reads are repeated
// until filled). A stream can go back within its first megabyte, where libsndfile looks at
// a header and returns to read it (a FLAC stream needs this). A seek beyond what has come
// is taken lazily: a short one (a chunk before the sound) is read over when reading goes
// on there; a long one is libsndfile stepping over the sound a header announces (sox and
// ffmpeg announce 2 GB on a pipe) to look for chunks after it, which a stream cannot do
// without waiting for its end: reads there find nothing, and libsndfile comes back.
class Stream {
  public:
    Stream(int fd, bool rewindable) : fd_(fd), keep_limit_(rewindable ? kept_bytes : 0) {}

    static SF_VIRTUAL_IO calls() {
        SF_VIRTUAL_IO io{};
        io.get_filelen = [](void*) -> sf_count_t { return SF_COUNT_MAX; };
        io.seek = [](sf_count_t offset, int whence, void* self) {
            return static_cast<Stream*>(self)->seek(offset, whence);
        };
        io.read = [](void* out, sf_count_t count, void* self) {
            return static_cast<Stream*>(self)->read(static_cast<uint8_t*>(out), count);
        };
        io.tell = [](void* self) { return static_cast<Stream*>(self)->position_; };
        return io;
    }

    sf_count_t read(uint8_t* out, sf_count_t count) {
        if (position_ > received_ && !catch_up(longest_skip)) return 0;
        sf_count_t done = 0;
        if (position_ < received_) { // going over kept bytes again
            done = std::min(count, sf_count_t(kept_.size()) - position_);
            std::memcpy(out, kept_.data() + position_, size_t(done));
            position_ += done;
            if (position_ < received_) return done; // the bytes after those kept are gone
        }
        while (done < count) {
            const sf_count_t got = receive(out + done, count - done);
            if (got == 0) break;
            done += got;
        }
        return done;
    }

    sf_count_t seek(sf_count_t offset, int whence) {
        const sf_count_t target = whence == SEEK_SET   ? offset
                                  : whence == SEEK_CUR ? position_ + offset
                                                       : -1; // a stream has no known end
        if (target < 0 || (target < received_ && target > sf_count_t(kept_.size()))) return -1;
        position_ = target;
        return position_;
    }

    // Reads exactly count bytes; false at the end or on an error (see error()).
    bool read_exactly(uint8_t* out, size_t count) {
        return read(out, sf_count_t(count)) == sf_count_t(count);
    }
    // Steps over count bytes, however many.
    bool skip(size_t count) {
        position_ += sf_count_t(count);
        if (position_ > received_) return catch_up(SF_COUNT_MAX);
        return position_ == received_ || position_ <= sf_count_t(kept_.size());
    }

    const std::string& error() const { return error_; }

  private:
    static constexpr sf_count_t kept_bytes = 1 << 20;
    static constexpr sf_count_t longest_skip = kept_bytes;

    // New bytes at the end of what has come, kept while within the first megabyte.
    sf_count_t receive(uint8_t* out, sf_count_t count) {
        for (;;) {
            const ssize_t got = ::read(fd_, out, size_t(count));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) error_ = std::strerror(errno);
            if (got <= 0) return 0;
            const sf_count_t keep = std::clamp<sf_count_t>(keep_limit_ - received_, 0, got);
            kept_.insert(kept_.end(), out, out + keep);
            received_ += got;
            position_ += got;
            return got;
        }
    }

    // Reads over the bytes up to a position sought beyond what has come; false when that
    // is further than farthest, or past the end.
    bool catch_up(sf_count_t farthest) {
        if (position_ - received_ > farthest) return false;
        const sf_count_t target = position_;
        position_ = received_;
        uint8_t skipped[4096];
        while (position_ < target)
            if (receive(skipped, std::min<sf_count_t>(sizeof skipped, target - position_)) == 0)
                return false;
        return true;
    }

    int fd_;
    sf_count_t keep_limit_;
    std::vector<uint8_t> kept_;
    sf_count_t received_ = 0; // bytes taken from the descriptor
    sf_count_t position_ = 0;
    std::string error_;
};

// A stream with the descriptor it owns (none when it is the caller's).
struct Input {
    Input(int fd, bool owned, bool rewindable) : stream(fd, rewindable), fd(owned ? fd : -1) {}
    ~Input() {
        if (fd >= 0) ::close(fd);
    }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    Stream stream;
    int fd;
};

// The layout of the samples in a voice file's sound blocks.
struct VocFormat {
    unsigned rate = 0;
    unsigned channels = 1;
    unsigned width = 1; // bytes: 8-bit unsigned or 16-bit signed samples
};

// A voice file read block by block as the decoder reads it: sound (types 1 and 9, type 8
// giving the next type 1 its layout) and its continuations (type 2) carry samples, silence
// (type 3) gives silent samples; markers, texts, repeats and unknown blocks are stepped
// over; the end block or the end of the file ends the sound.
class VocSource : public Source {
  public:
    VocSource(std::shared_ptr<Input> input, unsigned channel)
        : input_(std::move(input)), in_(input_->stream), channel_(channel) {}

    bool open(std::string& error) {
        uint8_t header[voc::kHeaderSize];
        if (!in_.read_exactly(header, sizeof header) ||
            std::memcmp(header, voc::kText, sizeof voc::kText - 1) != 0) {
            error = "not a VOC file";
            return false;
        }
        const uint32_t first_block = platform::get_le(header + 20, 2);
        if (first_block < voc::kHeaderSize || !in_.skip(first_block - voc::kHeaderSize) ||
            !next_block() || rate_ == 0) {
            error = error_.empty() ? "no sound in the VOC file" : error_;
            return false;
        }
        return true;
    }

    size_t read(uint8_t* out, size_t count) override {
        size_t done = 0;
        while (done < count && (left_ > 0 || next_block())) {
            done += silent_ ? fill_silence(out + done, count - done)
                            : read_samples(out + done, count - done);
        }
        return done;
    }

  private:
    size_t fill_silence(uint8_t* out, size_t count) {
        const size_t n = std::min<size_t>(count, left_);
        std::fill(out, out + n, 128);
        left_ -= n;
        return n;
    }

    size_t read_samples(uint8_t* out, size_t count) {
        const size_t frame = format_.channels * format_.width;
        if (left_ < frame) { // a frame cut by the block's end
            left_ = in_.skip(left_) ? 0 : damaged("the file ends inside a sound block");
            return 0;
        }
        const size_t frames = std::min(count, size_t(left_) / frame);
        bytes_.resize(frames * frame);
        const auto got =
            size_t(std::max<sf_count_t>(0, in_.read(bytes_.data(), sf_count_t(bytes_.size()))));
        left_ -= got;
        const uint8_t* sample = bytes_.data() + (channel_ - 1) * format_.width;
        for (size_t i = 0; i < got / frame; ++i, sample += frame)
            out[i] = format_.width == 1 ? sample[0]
                                        : sample_from_s16(int16_t(platform::get_le(sample, 2)));
        if (got < bytes_.size()) left_ = damaged("the file ends inside a sound block");
        return got / frame;
    }

    // Ends the sound with the reason; 0 for what is left of the block.
    uint32_t damaged(const std::string& reason) {
        error_ = in_.error().empty() ? reason : in_.error();
        ended_ = true;
        return 0;
    }

    // Steps to the next block that holds samples; false at the end of the sound.
    bool next_block() {
        while (!ended_) {
            uint8_t head[voc::kBlockHeaderSize];
            if (!in_.read_exactly(head, 1) || head[0] == voc::END) break;
            if (!in_.read_exactly(head + 1, 3))
                return damaged("the file ends inside a block header");
            if (take_block(head[0], platform::get_le(head + 1, 3))) return true;
        }
        if (!in_.error().empty()) damaged("");
        ended_ = true;
        return false;
    }

    // Reads a block's fields; true when samples follow.
    bool take_block(uint8_t type, uint32_t length) {
        silent_ = false;
        switch (type) {
        case voc::SOUND:
            return take_sound(length);
        case voc::SOUND_RATE:
            return take_sound_rate(length);
        case voc::CONTINUE:
            if (format_.rate == 0) return damaged("a continuation block before any sound");
            left_ = length;
            return true;
        case voc::SILENCE:
            return take_silence(length);
        case voc::EXTENDED:
            return take_extended(length);
        default: // markers, texts, repeats (played once) and blocks unknown here
            return in_.skip(length) ? false : damaged("the file ends inside a block");
        }
    }

    bool fields(uint8_t* f, uint32_t count, uint32_t length) {
        if (length >= count && in_.read_exactly(f, count)) return true;
        return damaged("a damaged VOC block");
    }

    bool take_sound(uint32_t length) {
        uint8_t f[2];
        if (!fields(f, 2, length)) return false;
        VocFormat format{unsigned(voc::rate_of_time_constant(f[0]))};
        if (extended_.rate != 0) format = extended_;
        extended_ = {};
        const unsigned pack = extended_pack_ >= 0 ? unsigned(extended_pack_) : f[1];
        extended_pack_ = -1;
        if (pack != 0)
            return damaged("packed VOC sound (packing " + std::to_string(pack) +
                           ") cannot be read; only 8-bit and 16-bit PCM");
        return start_sound(format, length - 2);
    }

    bool take_sound_rate(uint32_t length) {
        uint8_t f[voc::kRateBlockFields];
        if (!fields(f, sizeof f, length)) return false;
        const unsigned bits = f[4], codec = platform::get_le(f + 6, 2);
        if (!((bits == 8 && codec == 0) || (bits == 16 && codec == 4)))
            return damaged("VOC sound of " + std::to_string(bits) + " bits in codec " +
                           std::to_string(codec) + " cannot be read; only 8-bit and 16-bit PCM");
        return start_sound({platform::get_le(f, 4), f[5], bits / 8}, length - sizeof f);
    }

    // Type 8: the rate, packing and channels of the type 1 block that follows.
    bool take_extended(uint32_t length) {
        uint8_t f[4];
        if (!fields(f, 4, length) || !in_.skip(length - 4)) return damaged("a damaged VOC block");
        const unsigned channels = f[3] + 1u;
        extended_ = {256000000u / (65536u - platform::get_le(f, 2)) / channels, channels, 1};
        extended_pack_ = f[2];
        return false;
    }

    bool take_silence(uint32_t length) {
        uint8_t f[3];
        if (!fields(f, 3, length) || !in_.skip(length - 3)) return damaged("a damaged VOC block");
        const auto silence_rate = unsigned(voc::rate_of_time_constant(f[2]));
        if (rate_ == 0) rate_ = silence_rate;
        left_ = uint32_t((platform::get_le(f, 2) + 1ull) * rate_ / silence_rate);
        silent_ = true;
        return true;
    }

    bool start_sound(const VocFormat& format, uint32_t bytes) {
        if (format.rate == 0) return damaged("a sound block without a rate");
        if (format.channels == 0 || channel_ > format.channels)
            return damaged("no channel " + std::to_string(channel_) + ": the sound has " +
                           std::to_string(format.channels));
        if (rate_ != 0 && format.rate != rate_) return damaged("a sound block at another rate");
        rate_ = format.rate;
        format_ = format;
        left_ = bytes;
        return true;
    }

    std::shared_ptr<Input> input_;
    Stream& in_;
    unsigned channel_;
    VocFormat format_, extended_;
    int extended_pack_ = -1;
    uint32_t left_ = 0; // bytes of samples, or silent samples, left in the block
    bool silent_ = false;
    bool ended_ = false;
    std::vector<uint8_t> bytes_;
};

// True when a libsndfile header parse found the sound's announced length beyond the file's
// end; the lengths a stream writer puts in a header it cannot come back to (about 2 GB)
// announce nothing.
bool header_promises_more(SNDFILE* file) {
    char log[8192] = {};
    sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
    for (const char* chunk : {"\ndata : ", "\n SSND : "}) {
        const char* line = std::strstr(log, chunk);
        long long stated = 0, actual = 0;
        if (line &&
            std::sscanf(line + std::strlen(chunk), "%lld (should be %lld)", &stated, &actual) == 2)
            return stated < 0x7F000000 && actual < stated;
    }
    return false;
}

// Anything libsndfile reads, one channel, as floats rounded to 8 bits.
class SndfileSource : public Source {
  public:
    SndfileSource(std::shared_ptr<Input> input, unsigned channel)
        : input_(std::move(input)), channel_(channel) {}
    ~SndfileSource() override {
        if (file_) sf_close(file_);
    }

    // A regular file (read where libsndfile wants), or a stream (read as it comes).
    bool open(bool streamed, std::string& error) {
        SF_INFO info{};
        SF_VIRTUAL_IO stream_calls = Stream::calls();
        file_ = streamed ? sf_open_virtual(&stream_calls, SFM_READ, &info, &input_->stream)
                         : sf_open_fd(input_->fd, SFM_READ, &info, SF_FALSE);
        if (!file_) {
            error = std::string("not a sound file that can be read (") + sf_strerror(nullptr) + ")";
            return false;
        }
        if (info.samplerate <= 0 || info.channels <= 0) {
            error = "no sample rate or no channels";
            return false;
        }
        if (channel_ > unsigned(info.channels)) {
            error = "no channel " + std::to_string(channel_) + ": the sound has " +
                    std::to_string(info.channels);
            return false;
        }
        rate_ = unsigned(info.samplerate);
        channels_ = size_t(info.channels);
        cut_short_ = !streamed && header_promises_more(file_);
        return true;
    }

    size_t read(uint8_t* out, size_t count) override {
        frames_.resize(count * channels_);
        const sf_count_t got = sf_readf_float(file_, frames_.data(), sf_count_t(count));
        const size_t taken = got > 0 ? size_t(got) : 0;
        for (size_t i = 0; i < taken; ++i)
            out[i] = sample_from_float(frames_[i * channels_ + channel_ - 1]);
        if (taken < count && sf_error(file_) != SF_ERR_NO_ERROR)
            error_ = sf_strerror(file_);
        else if (taken == 0 && cut_short_)
            error_ = "the file is shorter than its header says";
        return taken;
    }

  private:
    std::shared_ptr<Input> input_;
    unsigned channel_;
    SNDFILE* file_ = nullptr;
    size_t channels_ = 1;
    bool cut_short_ = false;
    std::vector<float> frames_;
};

// Headerless samples on standard input.
class RawSource : public Source {
  public:
    explicit RawSource(const Raw& raw) : format_(raw.format) { rate_ = raw.rate; }

    size_t read(uint8_t* out, size_t count) override {
        const size_t width = format_ == RawFormat::s16le ? 2 : 1;
        bytes_.resize(count * width);
        size_t got = 0;
        while (got < bytes_.size()) { // a pipe hands out what it has: fill whole samples
            const ssize_t n = ::read(STDIN_FILENO, bytes_.data() + got, bytes_.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n < 0) error_ = std::strerror(errno);
                break;
            }
            got += size_t(n);
            if (got % width == 0) break;
        }
        const size_t samples = got / width;
        for (size_t i = 0; i < samples; ++i)
            out[i] = width == 1 ? bytes_[i]
                                : sample_from_s16(int16_t(platform::get_le(&bytes_[2 * i], 2)));
        return samples;
    }

  private:
    RawFormat format_;
    std::vector<uint8_t> bytes_;
};

// A voice file when the input starts with the voice file text, else whatever libsndfile
// makes of it; a stream is looked at within the bytes it keeps and handed on from its start.
std::unique_ptr<Source> source_for(std::shared_ptr<Input> input, bool streamed, unsigned channel,
                                   std::string& error) {
    auto voc = std::make_unique<VocSource>(input, channel);
    if (voc->open(error)) return voc;
    if (error != "not a VOC file") return nullptr;
    error.clear();
    voc.reset();
    const bool back_at_start =
        streamed ? input->stream.seek(0, SEEK_SET) == 0 : ::lseek(input->fd, 0, SEEK_SET) == 0;
    if (!back_at_start) {
        error = std::strerror(errno);
        return nullptr;
    }
    auto other = std::make_unique<SndfileSource>(input, channel);
    if (!other->open(streamed, error)) return nullptr;
    return other;
}

// Sample rates the tools can hold a few seconds of.
bool usable_rate(const Source& source, std::string& error) {
    if (source.rate() >= 1000 && source.rate() <= 1000000) return true;
    error = "a sample rate of " + std::to_string(source.rate()) + " Hz (1000 to 1000000 are read)";
    return false;
}

std::unique_ptr<Source> checked(std::unique_ptr<Source> source, std::string& error) {
    if (source && !usable_rate(*source, error)) return nullptr;
    return source;
}

} // namespace

bool is_voice_file(const std::string& path) {
    char text[sizeof voc::kText - 1] = {};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    const bool whole = std::fread(text, 1, sizeof text, file) == sizeof text;
    std::fclose(file);
    return whole && std::memcmp(text, voc::kText, sizeof text) == 0;
}

std::unique_ptr<Source> open_stream(int fd, unsigned channel, std::string& error) {
    return checked(source_for(std::make_shared<Input>(fd, false, true), true, channel, error),
                   error);
}

std::unique_ptr<Source> open(const std::string& path, const Raw& raw, std::string& error,
                             unsigned channel) {
    if (raw.format != RawFormat::none) {
        if (path != "-") {
            error = "--raw reads standard input only (give - as the input)";
            return nullptr;
        }
        if (channel != 1) {
            error = "raw input has one channel";
            return nullptr;
        }
        return std::make_unique<RawSource>(raw);
    }
    if (path == "-") return open_stream(STDIN_FILENO, channel, error);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        error = fd < 0 ? std::strerror(errno) : "a folder, not a sound file";
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    const bool streamed = !S_ISREG(st.st_mode); // a named pipe or a device: read once
    auto input = std::make_shared<Input>(fd, true, streamed);
    return checked(source_for(std::move(input), streamed, channel, error), error);
}

} // namespace audio_input
