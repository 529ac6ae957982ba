// The operator's side common to every host: the key script and the operator's leaving;
// and the host in use.
#include "platform/host/host.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/host/headless.h"
#include "platform/host/keys.h"
#include "platform/host/script.h"

namespace host {

// Never returns. Callers such as add_script and file_text therefore need no path for failure.
void bad_setting(const std::string& message) {
    std::fprintf(stderr, "qv8: %s\n", message.c_str());
    std::exit(2);
}

namespace {

using Clock = std::chrono::steady_clock;

// next_step points at the next step to serve. wait_until holds the deadline of the WAIT step now
// being served. gone stays set until reset.
struct Operator {
    bool script_given = false;
    std::vector<script::Step> steps;
    size_t next_step = 0;
    std::optional<Clock::time_point> wait_until; // set while a WAIT step is being served
    bool gone = false;
};

Operator the_operator;
std::unique_ptr<Host> installed;

void snap(const std::string& path, const Frame& frame) {
    if (write_png(frame, path)) return;
    // png_bytes refuses a frame of width 0 (text mode), so that case gets its own message. A
    // failed SNAP is reported but does not end the run.
    const char* why = frame.width == 0 ? "no graphics mode is set" : "the file cannot be written";
    std::fprintf(stderr, "qv8: SNAP:%s: %s\n", path.c_str(), why);
}

std::string file_text(const char* path) {
    FILE* file = std::fopen(path, "rb");
    std::string text;
    char block[4096];
    size_t got = 0;
    // If fopen fails the loop never runs, and the check below sees the missing file.
    while (file && (got = std::fread(block, 1, sizeof block, file)) > 0)
        text.append(block, got);
    bool failed = !file || std::ferror(file);
    if (file) std::fclose(file);
    if (failed) bad_setting(std::string("QV_KEYS_FILE: cannot read \"") + path + "\"");
    return text;
}

} // namespace

Host& current() {
    return installed ? *installed : headless::instance();
}

void install(std::unique_ptr<Host> host) {
    installed = std::move(host);
}

void read_script_from_environment() {
    const char* keys = std::getenv("QV_KEYS");
    const char* file = std::getenv("QV_KEYS_FILE");
    // Both variables are checked before either one is read, so a run that sets both reads no
    // script at all.
    if (keys && file) bad_setting("QV_KEYS and QV_KEYS_FILE are both set; use one");
    if (keys) add_script(keys, "QV_KEYS");
    if (file) add_script(file_text(file), std::string("QV_KEYS_FILE ") + file);
}

void add_script(const std::string& text, const std::string& source) {
    std::string error;
    if (!script::parse(text, the_operator.steps, error)) bad_setting(source + ": " + error);
    // This is set even when the text holds no tokens; the first key request then finds the script
    // used up and answers Esc.
    the_operator.script_given = true;
}

bool script_given() {
    return the_operator.script_given;
}

// Serves the script lazily, so a SNAP after a key happens only once that key's action is
// done and the program asks again.
bool next_script_key(PcKey& key, const Frame& frame) {
    Operator& op = the_operator;
    // For "a WAIT:500 b": the first call gives 'a', the next calls return false until 500 ms have
    // passed, and then the same call goes on to give 'b'. SNAP steps are served inside the loop
    // without ending the call.
    while (op.next_step < op.steps.size()) {
        const script::Step& step = op.steps[op.next_step];
        if (step.kind == script::Step::Kind::key) {
            key = step.key;
            ++op.next_step;
            return true;
        }
        if (step.kind == script::Step::Kind::snap) {
            snap(step.path, frame);
        } else {
            auto now = Clock::now();
            // The deadline is set only on the first visit, so polling again does not push it back.
            if (!op.wait_until) op.wait_until = now + std::chrono::milliseconds(step.wait_ms);
            if (now < *op.wait_until) return false;
            op.wait_until.reset();
        }
        ++op.next_step;
    }
    // Once the steps run out, every later call ends here and answers Esc again.
    operator_quits();
    key = keys::kEsc;
    return true;
}

void operator_quits() {
    the_operator.gone = true;
    // This calls the host directly, because host::set_display would now return early since gone is
    // set.
    current().set_display(0, 0);
}

bool closed() {
    return the_operator.gone;
}

Events pump() {
    Events events = current().pump();
    if (events.closed) operator_quits();
    return events;
}

void set_display(int width, int height) {
    // Once the operator has gone, display calls are dropped, so a closed window is never opened
    // again.
    if (the_operator.gone) return;
    // Without a window and without a script nobody can type: unwind as if closed.
    if (!current().set_display(width, height) && !the_operator.script_given) operator_quits();
}

void present(const Frame& frame) {
    if (!the_operator.gone) current().present(frame);
}

void reset() {
    the_operator = Operator{};
    current().reset();
}

} // namespace host
