// Entry point: the first argument alone chooses the mode. "--worker" runs one
// analysis in this process; anything else opens the window, which lives in a
// module of its own (see window_module.cpp).

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "trevalo_pdf/worker_main.h"

#ifndef LUMIVEX_MODULE_DIR_FROM_BIN
#define LUMIVEX_MODULE_DIR_FROM_BIN "../lib/lumivex"
#endif

namespace {

constexpr const char* WINDOW_MODULE = "lumivex_window.so";
constexpr const char* WINDOW_ENTRY = "lumivex_window_main";

using WindowMain = void (*)(int, char**);

/// Where the window module may lie, relative to the running executable, in
/// the order they are tried: beside it (the build tree) and in the installed
/// tree's module folder (bin/lumivex finds lib/lumivex/lumivex_window.so).
/// Never a search path: only our own files are ever opened.
std::vector<std::filesystem::path> module_candidates(const std::filesystem::path& exe_dir) {
    return {exe_dir / WINDOW_MODULE, (exe_dir / LUMIVEX_MODULE_DIR_FROM_BIN / WINDOW_MODULE).lexically_normal()};
}

int open_window(int argc, char** argv) {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        std::fprintf(stderr, "Lumivex: okno nelze otevrit (%s).\n", ec.message().c_str());
        return 1;
    }
    const std::vector<std::filesystem::path> candidates = module_candidates(exe.parent_path());
    std::string tried;
    for (const std::filesystem::path& module : candidates) {
        // A module that is there but cannot be loaded is the error to show;
        // only a missing one lets the next place be tried.
        if (!std::filesystem::exists(module, ec)) {
            tried += (tried.empty() ? "" : ", ") + module.string();
            continue;
        }
        void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto* window_main = handle ? reinterpret_cast<WindowMain>(dlsym(handle, WINDOW_ENTRY)) : nullptr;
        if (window_main == nullptr) {
            std::fprintf(stderr, "Lumivex: okno nelze otevrit (%s).\n", dlerror());
            return 1;
        }
        window_main(argc, argv);  // ends the process when the window closes
        return 0;
    }
    std::fprintf(stderr, "Lumivex: okno nelze otevrit (modul %s nenalezen: %s).\n", WINDOW_MODULE, tried.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--worker") {
        std::vector<std::string> args(argv + 2, argv + argc);
        return lumivex::_worker_main(args);
    }
    return open_window(argc, argv);
}
