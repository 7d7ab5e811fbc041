// The window as a loadable module. The executable opens it only in window
// mode, so a worker never maps Qt and its libraries: that keeps a worker's
// start-up (paid once per check, inside its time limit) and its address
// space small.

#include "trevalo_gui/lumivex_app.h"

extern "C" [[noreturn]] __attribute__((visibility("default"))) void lumivex_window_main(int argc, char** argv) {
    lumivex::gui::main(argc, argv);
}
