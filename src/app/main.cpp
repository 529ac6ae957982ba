#include "src/app/qv1.h"

int main(int argc, char** argv) { return qv::qv_main(argc, argv); }
