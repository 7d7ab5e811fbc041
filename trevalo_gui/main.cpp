// Entry point: the first argument alone chooses the mode. "--worker" runs one
// analysis in this process; anything else opens the window.

#include <string>
#include <vector>

#include "trevalo_gui/lumivex_app.h"
#include "trevalo_pdf/worker_main.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--worker") {
        std::vector<std::string> args(argv + 2, argv + argc);
        return lumivex::_worker_main(args);
    }
    lumivex::gui::main(argc, argv);
}
