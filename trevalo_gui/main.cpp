// Entry point: the first argument alone chooses the mode. "--worker" runs one
// analysis in this process; anything else opens the window, which lives in a
// module beside the executable (see window_module.cpp).

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "trevalo_pdf/worker_main.h"

namespace {

constexpr const char* WINDOW_MODULE = "lumivex_window.so";
constexpr const char* WINDOW_ENTRY = "lumivex_window_main";

using WindowMain = void (*)(int, char**);

int open_window(int argc, char** argv) {
    // The module is looked up next to the running executable only.
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        std::fprintf(stderr, "Lumivex: okno nelze otevřít (%s).\n", ec.message().c_str());
        return 1;
    }
    const std::string module = (exe.parent_path() / WINDOW_MODULE).string();
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto* window_main = handle ? reinterpret_cast<WindowMain>(dlsym(handle, WINDOW_ENTRY)) : nullptr;
    if (window_main == nullptr) {
        std::fprintf(stderr, "Lumivex: okno nelze otevřít (%s).\n", dlerror());
        return 1;
    }
    window_main(argc, argv);  // ends the process when the window closes
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--worker") {
        std::vector<std::string> args(argv + 2, argv + argc);
        return lumivex::_worker_main(args);
    }
    return open_window(argc, argv);
}
