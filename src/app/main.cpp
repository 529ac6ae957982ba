/*
 * Reads the script and adapter profile from the environment, starts an SDL desktop host, installs
 * it for the whole program run, then returns qv_main's exit status.
 */
#include "platform/host/host.h"
#include "platform/host/sdl/sdl_host.h"
#include "platform/vga/adapter.h"
#include "src/app/qv1.h"

int main(int argc, char** argv) {
    host::read_script_from_environment();
    vga::use_profile_from_environment();
    std::unique_ptr<host::Host> desktop = host::sdl::start_from_environment();
    if (!desktop) return 1;
    host::install(std::move(desktop));
    const int status = qv::qv_main(argc, argv);
    host::install(nullptr); // the window closes and SDL ends
    return status;
}
