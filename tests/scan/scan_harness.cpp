// Scan mode with a worker of the test's choice:
//   scan_harness WORKER_EXECUTABLE [scan arguments...]
// so the scan tests can run it against the fake worker.

#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "trevalo_scan/scan_main.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "scan_harness: expected WORKER_EXECUTABLE [ARGS...]\n";
        return 96;
    }
    const std::vector<std::string> args(argv + 2, argv + argc);
    return lumivex::scan::scan_main(args, argv[1], std::cin, std::cout, std::cerr, false);
}
