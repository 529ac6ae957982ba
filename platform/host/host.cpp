// The host's state shared by both back ends: the screen, typed keys, the key script and
// whether the operator has gone. Only the window itself differs (sdl_window.cpp).
#include "platform/host/host.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>

#include "platform/host/audio.h"
#include "platform/host/script.h"
#include "platform/host/sdl_window.h"

namespace host {

void bad_setting(const std::string& message) {
    std::fprintf(stderr, "qv8: %s\n", message.c_str());
    std::exit(2);
}

namespace {

using Clock = std::chrono::steady_clock;
constexpr PcKey kEsc{0x01, 27};
constexpr auto kFrameTime = std::chrono::milliseconds(16);
constexpr int kLargestScale = 16;
constexpr size_t kTypeAhead = 15; // as the PC's key buffer: keys beyond it are dropped

enum class Backend { memory, sdl };

Backend backend = Backend::memory;
Screen the_screen;
std::deque<PcKey> typed;
bool script_given = false; // the script is the only keyboard
std::vector<script::Step> steps;
size_t next_step = 0;
std::optional<Clock::time_point> wait_until; // set while a WAIT step is being served
bool operator_gone = false;
bool dirty = false;
Clock::time_point last_present;
int forced_scale = 0;

std::vector<void (*)()>& reset_hooks() {
    static std::vector<void (*)()> hooks;
    return hooks;
}

void reset_state() {
    if (backend == Backend::sdl) sdl::shutdown();
    the_screen = Screen{};
    typed.clear();
    script_given = false;
    steps.clear();
    next_step = 0;
    wait_until.reset();
    operator_gone = false;
    dirty = false;
    forced_scale = 0;
    for (auto hook : reset_hooks())
        hook();
}

void operator_quits() {
    operator_gone = true;
    if (backend == Backend::sdl) sdl::hide();
}

void add_script(const std::string& text, const std::string& source) {
    std::string error;
    if (!script::parse(text, steps, error)) bad_setting(source + ": " + error);
    script_given = true;
}

void snap(const std::string& path) {
    if (write_png(the_screen, path)) return;
    const char* why =
        the_screen.width == 0 ? "no graphics mode is set" : "the file cannot be written";
    std::fprintf(stderr, "qv8: SNAP:%s: %s\n", path.c_str(), why);
}

// Serves the script lazily, so a SNAP after a key happens only once that key's action is
// done and the program asks again.
bool next_script_key(PcKey& key) {
    while (next_step < steps.size()) {
        const script::Step& step = steps[next_step];
        if (step.kind == script::Step::Kind::key) {
            key = step.key;
            ++next_step;
            return true;
        }
        if (step.kind == script::Step::Kind::snap) {
            snap(step.path);
        } else {
            auto now = Clock::now();
            if (!wait_until) wait_until = now + std::chrono::milliseconds(step.wait_ms);
            if (now < *wait_until) return false;
            wait_until.reset();
        }
        ++next_step;
    }
    operator_quits();
    key = kEsc;
    return true;
}

std::string file_text(const char* path) {
    FILE* file = std::fopen(path, "rb");
    std::string text;
    char block[4096];
    size_t got = 0;
    while (file && (got = std::fread(block, 1, sizeof block, file)) > 0)
        text.append(block, got);
    bool failed = !file || std::ferror(file);
    if (file) std::fclose(file);
    if (failed) bad_setting(std::string("QV_KEYS_FILE: cannot read \"") + path + "\"");
    return text;
}

void read_scale() {
    const char* text = std::getenv("QV_SCALE");
    if (!text || !*text) return;
    char* end = nullptr;
    long scale = std::strtol(text, &end, 10);
    if (*end || scale < 1 || scale > kLargestScale)
        bad_setting(std::string("QV_SCALE: \"") + text + "\" is not a scale from 1 to " +
                    std::to_string(kLargestScale));
    forced_scale = static_cast<int>(scale);
}

void read_script() {
    const char* keys = std::getenv("QV_KEYS");
    const char* file = std::getenv("QV_KEYS_FILE");
    if (keys && file) bad_setting("QV_KEYS and QV_KEYS_FILE are both set; use one");
    if (keys) add_script(keys, "QV_KEYS");
    if (file) add_script(file_text(file), std::string("QV_KEYS_FILE ") + file);
}

} // namespace

Screen& screen() {
    return the_screen;
}

void add_reset_hook(void (*hook)()) {
    reset_hooks().push_back(hook);
}

void set_video_mode(int width, int height) {
    bool graphics = width > 0 && height > 0;
    the_screen.width = graphics ? width : 0;
    the_screen.height = graphics ? height : 0;
    the_screen.pixels.assign(
        static_cast<size_t>(the_screen.width) * static_cast<size_t>(the_screen.height), 0);
    dirty = true;
    if (backend != Backend::sdl) return;
    if (!graphics || operator_gone) {
        sdl::hide();
        return;
    }
    // Without a window and without a script nobody can type: unwind as if closed.
    if (!sdl::show_mode(width, height, forced_scale) && !script_given) operator_quits();
}

void pump() {
    if (backend != Backend::sdl) return;
    sdl::Events events = sdl::pump_events(typed, script_given);
    if (typed.size() > kTypeAhead) typed.resize(kTypeAhead);
    if (events.quit) operator_quits();
    dirty = dirty || events.redraw;
    auto now = Clock::now();
    if (!dirty || !sdl::visible() || now - last_present < kFrameTime) return;
    sdl::present(the_screen);
    dirty = false;
    last_present = now;
}

bool poll_key(PcKey& key) {
    if (operator_gone) {
        key = kEsc;
        return true;
    }
    if (!typed.empty()) {
        key = typed.front();
        typed.pop_front();
        return true;
    }
    return script_given && next_script_key(key);
}

bool closed() {
    return operator_gone;
}

void mark_dirty() {
    dirty = true;
}

void init_from_environment() {
    reset_state();
    backend = Backend::sdl;
    read_scale();
    read_script();
}

void use_memory_backend() {
    reset_state();
    backend = Backend::memory;
    audio::use_memory_backend();
}

void shutdown() {
    if (backend == Backend::sdl) sdl::shutdown();
}

namespace memory {
void push_key(PcKey key) {
    typed.push_back(key);
}
void push_keys(const std::string& script) {
    add_script(script, "key script");
}
void close_window() {
    operator_quits();
}
} // namespace memory

} // namespace host
