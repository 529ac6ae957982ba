#include "platform/host/host.h"
#include "src/app/qv1.h"

int main(int argc, char** argv) {
    host::init_from_environment();
    const int status = qv::qv_main(argc, argv);
    host::shutdown();
    return status;
}
