#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "audio/audio_input.h"
#include "platform/bytes.h"
#include "platform/sbkit/voc.h"

namespace audio_input {

namespace {

namespace voc = sb::voc;

// A voice file read block by block as the decoder reads it: sound blocks (types 1 and
// 9) carry 8-bit samples; any other block ends the sound.
class VocSource : public Source {
  public:
    bool open(const std::string& path, std::string& error) {
        in_.open(path, std::ios::binary);
        uint8_t header[voc::kHeaderSize];
        if (!in_.read(reinterpret_cast<char*>(header), sizeof header) ||
            std::memcmp(header, voc::kText, sizeof voc::kText - 1) != 0) {
            error = "not a VOC file";
            return false;
        }
        if (!next_block() || rate_ == 0) {
            error = error_.empty() ? "no sound in the VOC file" : error_;
            return false;
        }
        return true;
    }

    size_t read(uint8_t* out, size_t count) override {
        size_t done = 0;
        while (done < count && (left_ > 0 || next_block())) {
            const size_t want = std::min<size_t>(count - done, left_);
            in_.read(reinterpret_cast<char*>(out + done), std::streamsize(want));
            const auto got = size_t(in_.gcount());
            done += got;
            left_ -= uint32_t(got);
            if (got < want) {
                error_ = "the file ends inside a sound block";
                left_ = 0;
                ended_ = true;
                break;
            }
        }
        return done;
    }

  private:
    bool read_bytes(uint8_t* p, size_t n) {
        return bool(in_.read(reinterpret_cast<char*>(p), std::streamsize(n)));
    }

    // Reads the next block header; false at the end of the sound.
    bool next_block() {
        uint8_t head[voc::kBlockHeaderSize];
        if (ended_ || !read_bytes(head, 1) ||
            (head[0] != voc::SOUND && head[0] != voc::SOUND_RATE) || !read_bytes(head + 1, 3)) {
            ended_ = true;
            return false;
        }
        const uint32_t bytes = platform::get_le(head + 1, 3);
        const uint32_t fields = head[0] == voc::SOUND ? 2 : 12;
        uint8_t f[12];
        if (bytes < fields || !read_bytes(f, fields)) {
            error_ = "a damaged sound block";
            ended_ = true;
            return false;
        }
        const unsigned rate = head[0] == voc::SOUND ? unsigned(voc::rate_of_time_constant(f[0]))
                                                    : platform::get_le(f, 3);
        if (rate == 0 || (rate_ != 0 && rate != rate_)) {
            error_ = rate == 0 ? "a sound block without a rate" : "a sound block at another rate";
            ended_ = true;
            return false;
        }
        rate_ = rate;
        left_ = bytes - fields;
        return true;
    }

    std::ifstream in_;
    uint32_t left_ = 0;
    bool ended_ = false;
};

// Standard input for libsndfile: a pipe that can go back within its first megabyte, where
// libsndfile looks at the header and returns to read it (a FLAC stream needs this), and
// forward by reading on.
class RewindablePipe {
  public:
    static SF_VIRTUAL_IO calls() {
        SF_VIRTUAL_IO io{};
        io.get_filelen = [](void*) -> sf_count_t { return SF_COUNT_MAX; };
        io.seek = [](sf_count_t offset, int whence, void* self) {
            return static_cast<RewindablePipe*>(self)->seek(offset, whence);
        };
        io.read = [](void* out, sf_count_t count, void* self) {
            return static_cast<RewindablePipe*>(self)->read(static_cast<uint8_t*>(out), count);
        };
        io.tell = [](void* self) { return static_cast<RewindablePipe*>(self)->position_; };
        return io;
    }

  private:
    static constexpr size_t kept_bytes = 1 << 20;

    sf_count_t read(uint8_t* out, sf_count_t count) {
        sf_count_t done = 0;
        while (done < count) {
            if (position_ < received_) { // going over kept bytes again
                const auto n = std::min(count - done, received_ - position_);
                std::memcpy(out + done, kept_.data() + position_, size_t(n));
                done += n;
                position_ += n;
                continue;
            }
            const ssize_t got = ::read(STDIN_FILENO, out + done, size_t(count - done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            const size_t keep =
                std::min(size_t(got), kept_bytes - std::min(kept_bytes, kept_.size()));
            kept_.insert(kept_.end(), out + done, out + done + keep);
            done += got;
            position_ += got;
            received_ += got;
        }
        return done;
    }

    sf_count_t seek(sf_count_t offset, int whence) {
        const sf_count_t target = whence == SEEK_SET   ? offset
                                  : whence == SEEK_CUR ? position_ + offset
                                                       : -1; // a pipe has no known end
        if (target < 0 || (target < received_ && target >= sf_count_t(kept_.size()))) return -1;
        if (target <= received_) {
            position_ = target;
            return position_;
        }
        uint8_t skipped[4096];
        while (position_ < target)
            if (read(skipped, std::min<sf_count_t>(sizeof skipped, target - position_)) == 0) break;
        return position_;
    }

    std::vector<uint8_t> kept_;
    sf_count_t received_ = 0; // bytes taken from the pipe
    sf_count_t position_ = 0;
};

// Anything libsndfile reads, first channel, as floats rounded to 8 bits.
class SndfileSource : public Source {
  public:
    ~SndfileSource() override {
        if (file_) sf_close(file_);
    }

    bool open(const std::string& path, std::string& error) {
        SF_INFO info{};
        SF_VIRTUAL_IO pipe_calls = RewindablePipe::calls();
        file_ = path == "-" ? sf_open_virtual(&pipe_calls, SFM_READ, &info, &pipe_)
                            : sf_open(path.c_str(), SFM_READ, &info);
        if (!file_) {
            error = std::string("not a sound file that can be read (") + sf_strerror(nullptr) + ")";
            return false;
        }
        if (info.samplerate <= 0 || info.channels <= 0) {
            error = "no sample rate or no channels";
            return false;
        }
        rate_ = unsigned(info.samplerate);
        channels_ = size_t(info.channels);
        if (path != "-") promised_ = info.frames; // a stream's header may promise anything
        return true;
    }

    size_t read(uint8_t* out, size_t count) override {
        frames_.resize(count * channels_);
        const sf_count_t got = sf_readf_float(file_, frames_.data(), sf_count_t(count));
        for (sf_count_t i = 0; i < got; ++i)
            out[i] = sample_from_float(frames_[size_t(i) * channels_]);
        const size_t taken = got > 0 ? size_t(got) : 0;
        read_ += sf_count_t(taken);
        if (taken < count && sf_error(file_) != SF_ERR_NO_ERROR)
            error_ = sf_strerror(file_);
        else if (taken == 0 && read_ < promised_)
            error_ = "the file is shorter than its header says";
        return taken;
    }

  private:
    RewindablePipe pipe_;
    SNDFILE* file_ = nullptr;
    size_t channels_ = 1;
    sf_count_t promised_ = 0;
    sf_count_t read_ = 0;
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

template <class T> std::unique_ptr<Source> opened(const std::string& path, std::string& error) {
    auto source = std::make_unique<T>();
    if (!source->open(path, error)) return nullptr;
    return source;
}

} // namespace

bool is_voice_file(const std::string& path) {
    char text[sizeof voc::kText - 1] = {};
    std::ifstream in(path, std::ios::binary);
    in.read(text, sizeof text);
    return in && std::memcmp(text, voc::kText, sizeof text) == 0;
}

std::unique_ptr<Source> open(const std::string& path, const Raw& raw, std::string& error) {
    if (raw.format != RawFormat::none) {
        if (path != "-") {
            error = "--raw reads standard input only (give - as the input)";
            return nullptr;
        }
        return std::make_unique<RawSource>(raw);
    }
    if (path != "-" && !std::ifstream(path, std::ios::binary)) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return nullptr;
    }
    if (path != "-" && is_voice_file(path)) return opened<VocSource>(path, error);
    return opened<SndfileSource>(path, error);
}

} // namespace audio_input
