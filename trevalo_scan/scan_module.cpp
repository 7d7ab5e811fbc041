// Scan mode as a loadable module. The executable opens it only for
// "lumivex scan", so the worker never maps Qt (which the launcher needs).

#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "trevalo_pdf/launcher.h"
#include "trevalo_scan/scan_main.h"

extern "C" __attribute__((visibility("default"))) int lumivex_scan_main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    std::string executable;
    try {
        executable = lumivex::current_executable();
    } catch (const std::exception& e) {
        std::cerr << "lumivex scan: program nelze najít (" << e.what() << ")." << std::endl;
        return 1;
    }
    return lumivex::scan::scan_main(args, executable, std::cin, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
