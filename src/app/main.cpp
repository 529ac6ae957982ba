#include "platform/host/host.h"
#include "platform/vga/adapter.h"
#include "src/app/qv1.h"

int main(int argc, char** argv) {
    host::init_from_environment();
    vga::use_profile_from_environment();
    const int status = qv::qv_main(argc, argv);
    host::shutdown();
    return status;
}
