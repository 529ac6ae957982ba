// BLASTER settings and the card tests. The card is the host's audio: it answers at
// whatever settings BLASTER gives as long as the host has an audio device.
#include <charconv>
#include <optional>
#include <string_view>

#include "platform/ascii.h"
#include "platform/dos/dos.h"
#include "platform/host/host.h"
#include "platform/sbkit/driver.h"
#include "platform/sbkit/sbkit.h"

namespace sb {

namespace {
// The settings before BLASTER is read: the card's factory jumpers.
constexpr unsigned kFactoryIo = 0x220, kFactoryInterrupt = 5, kFactoryDma = 1;
} // namespace

unsigned ct_io_addx = kFactoryIo;
unsigned ct_int_num = kFactoryInterrupt;
unsigned ct_dma_channel = kFactoryDma;
unsigned wCardID = 0;

void reset() {
    driver::reset();
    ctvdsk_drv = nullptr;
    ct_voice_status = 0;
    ct_io_addx = kFactoryIo;
    ct_int_num = kFactoryInterrupt;
    ct_dma_channel = kFactoryDma;
    wCardID = 0;
}

namespace {

enum : unsigned { SETTINGS_OK = 0, NOT_SET = 1, BAD_ADDRESS = 2, BAD_INTERRUPT = 3, BAD_DMA = 4 };

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// The value after the first key `letter` (either case), up to a blank or the end.
std::optional<std::string_view> value_of(std::string_view settings, char letter) {
    for (size_t at = 0; at < settings.size();) {
        while (at < settings.size() && is_blank(settings[at]))
            ++at;
        size_t end = at;
        while (end < settings.size() && !is_blank(settings[end]))
            ++end;
        if (end > at && platform::ascii_upper(settings[at]) == letter)
            return settings.substr(at + 1, end - at - 1);
        at = end;
    }
    return std::nullopt;
}

// The value as a number of the given base, within lo..hi: digits only, nothing else.
std::optional<unsigned> number_of(std::optional<std::string_view> text, unsigned base, unsigned lo,
                                  unsigned hi) {
    if (!text) return std::nullopt;
    const char* end = text->data() + text->size();
    unsigned v = 0;
    auto [stop, error] = std::from_chars(text->data(), end, v, int(base));
    if (error != std::errc{} || stop != end || v < lo || v > hi) return std::nullopt;
    return v;
}

bool card_present() {
    return host::current().capture_available() || host::current().playback_available();
}

} // namespace

unsigned GetEnvSetting() {
    const char* blaster = dos::getenv("BLASTER");
    if (!blaster) return NOT_SET;
    std::string_view settings(blaster);
    // The base's last digit is ignored: 0x210..0x26F all name the card at 0x2x0.
    auto base = number_of(value_of(settings, 'A'), 16, 0x210, 0x26F);
    if (!base) return BAD_ADDRESS;
    auto interrupt = number_of(value_of(settings, 'I'), 10, 2, 15);
    if (!interrupt) return BAD_INTERRUPT;
    auto dma = number_of(value_of(settings, 'D'), 10, 0, 3);
    if (!dma) return BAD_DMA;
    ct_io_addx = *base & ~0xFu;
    ct_int_num = *interrupt;
    ct_dma_channel = *dma;
    wCardID = number_of(value_of(settings, 'T'), 10, 1, 3).value_or(0);
    return SETTINGS_OK;
}

unsigned sbc_check_card() {
    return card_present() ? 4 : 0;
}

unsigned sbc_test_int() {
    return card_present() ? ct_int_num : 0;
}

int sbc_test_dma() {
    return card_present() ? int(ct_dma_channel) : -1;
}

} // namespace sb
