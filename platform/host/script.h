// Key scripts (QV_KEYS, QV_KEYS_FILE, memory::push_keys): keys typed ahead, pauses and
// screenshots, in the order the program will meet them.
#pragma once
#include <string>
#include <vector>

#include "platform/host/host.h"

namespace host::script {

struct Step {
    enum class Kind { key, wait, snap };
    Kind kind = Kind::key;
    PcKey key{};      // Kind::key
    int wait_ms = 0;  // Kind::wait: no key is reported until this long after the step is reached
    std::string path; // Kind::snap: where the screen goes as a PNG
};

// Splits the script at blanks (spaces, tabs, line ends) and reads every token. On a bad
// token returns false, with error naming it; steps is then left as it was.
bool parse(const std::string& text, std::vector<Step>& steps, std::string& error);

} // namespace host::script
