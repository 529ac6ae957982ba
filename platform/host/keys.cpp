#include "platform/host/keys.h"

#include <cstdint>
#include <string>

#include "platform/ascii.h"

namespace host::keys {
namespace {

struct NamedKey {
    const char* name;
    PcKey key;
};

constexpr NamedKey kNamedKeys[] = {
    {"ESC", kEsc}, {"ENTER", kEnter}, {"BKSP", kBackspace}, {"DEL", kDelete}, {"SPACE", {0x39, 32}},
};

// The scan code of F1 for each shift; F2..F10 count up from it.
constexpr uint8_t kFirstFunctionScan[] = {0x3B, 0x54, 0x5E, 0x68};

struct ShiftName {
    const char* prefix;
    Shift shift;
};
constexpr ShiftName kShiftNames[] = {
    {"SHIFT+", Shift::shift}, {"CTRL+", Shift::ctrl}, {"ALT+", Shift::alt}, {"", Shift::none}};

// "F1".."F10": the number, or 0.
int function_number(std::string_view name) {
    if (name.size() < 2 || name.size() > 3 || (name[0] != 'F' && name[0] != 'f')) return 0;
    int n = 0;
    for (char c : name.substr(1)) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= 10 && name[1] != '0' ? n : 0;
}

// The printable keys of a US keyboard, row by row: each row's first key has the scan code
// given, the next ones count up. Shifted characters share their key's scan code.
struct KeyRow {
    uint8_t first_scan;
    const char* plain;
    const char* shifted;
};

constexpr KeyRow kKeyRows[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    {0x39, " ", " "},
};

} // namespace

PcKey function_key(int n, Shift shift) {
    return PcKey{static_cast<uint8_t>(kFirstFunctionScan[static_cast<int>(shift)] + n - 1), 0};
}

std::optional<PcKey> from_name(std::string_view name) {
    for (const NamedKey& k : kNamedKeys)
        if (platform::same_ignoring_case(name, k.name)) return k.key;
    for (const ShiftName& s : kShiftNames)
        if (platform::starts_ignoring_case(name, s.prefix)) {
            int n = function_number(name.substr(std::string_view(s.prefix).size()));
            return n ? std::optional<PcKey>(function_key(n, s.shift)) : std::nullopt;
        }
    return std::nullopt;
}

std::optional<PcKey> from_char(char c) {
    if (c == '\0') return std::nullopt;
    for (const KeyRow& row : kKeyRows)
        for (const char* keys : {row.plain, row.shifted}) {
            const char* at =
                std::char_traits<char>::find(keys, std::char_traits<char>::length(keys), c);
            if (at)
                return PcKey{static_cast<uint8_t>(row.first_scan + (at - keys)),
                             static_cast<uint8_t>(c)};
        }
    return std::nullopt;
}

} // namespace host::keys
