/*
 * Turns key script text into steps. An istringstream splits the text at blanks, and each token
 * becomes a WAIT, a SNAP or a key step, with the WAIT: and SNAP: prefixes matched in any case. A
 * one-character token is looked up with keys::from_char and a longer one with keys::from_name. The
 * steps are gathered in a local vector and appended to the caller's list only once the whole text
 * has been read.
 */
#include "platform/host/script.h"
#include "platform/ascii.h"

#include <cctype>
#include <charconv>
#include <sstream>

#include "platform/host/keys.h"

namespace host::script {
namespace {

// One day, 86,400,000 ms, which still fits in an int.
constexpr int kLongestWaitMs = 24 * 60 * 60 * 1000;

// Accepts only plain decimal digits. "250" gives 250, "250ms" fails because parsing stops before
// the end, "-5" fails the first-digit check, and a value too big for int makes from_chars report
// an error.
bool read_wait(const std::string& digits, int& ms) {
    const char* end = digits.data() + digits.size();
    auto [at, fault] = std::from_chars(digits.data(), end, ms);
    return !digits.empty() && std::isdigit(static_cast<unsigned char>(digits[0])) &&
           fault == std::errc{} && at == end && ms <= kLongestWaitMs;
}

bool read_token(const std::string& token, Step& step, std::string& error) {
    if (platform::starts_ignoring_case(token, "WAIT:")) {
        step.kind = Step::Kind::wait;
        // On failure the step is thrown away, so setting its kind first does no harm.
        if (read_wait(token.substr(5), step.wait_ms)) return true;
        error = "bad key script token \"" + token +
                "\": WAIT needs a number of milliseconds (0 to " + std::to_string(kLongestWaitMs) +
                ")";
        return false;
    }
    if (platform::starts_ignoring_case(token, "SNAP:")) {
        step.kind = Step::Kind::snap;
        // The path is the rest of the token, taken as typed; it cannot hold blanks because the
        // text was split at them.
        step.path = token.substr(5);
        if (!step.path.empty()) return true;
        error = "bad key script token \"" + token + "\": SNAP needs a file name";
        return false;
    }
    step.kind = Step::Kind::key;
    // A token such as "a" looks up the row starting at 0x1E at index 0, giving scan 0x1E with char
    // 97. A lone "F" is therefore the letter, and only longer tokens can be key names.
    auto key = token.size() == 1 ? keys::from_char(token[0]) : keys::from_name(token);
    if (key) {
        step.key = *key;
        return true;
    }
    error = "bad key script token \"" + token +
            "\": expected F1..F10, ALT+F1..ALT+F10 (or SHIFT+, CTRL+), ESC, ENTER, SPACE, BKSP, "
            "DEL, one printable "
            "character, WAIT:<ms> or SNAP:<path>";
    return false;
}

} // namespace

bool parse(const std::string& text, std::vector<Step>& steps, std::string& error) {
    std::vector<Step> read;
    std::istringstream tokens(text);
    for (std::string token; tokens >> token;) {
        Step step;
        if (!read_token(token, step, error)) return false;
        read.push_back(std::move(step));
    }
    // Nothing is appended before this line, so a bad token on any line leaves the caller's steps
    // untouched.
    steps.insert(steps.end(), read.begin(), read.end());
    return true;
}

} // namespace host::script
