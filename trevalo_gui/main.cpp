// Entry point: the first argument alone chooses the mode. "--worker" runs one
// analysis in this process; "scan" checks many documents, each in a worker
// of its own; anything else opens the window. Scan mode and the window live
// in modules of their own (see scan_module.cpp, window_module.cpp), so a
// worker never loads them or Qt.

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
constexpr const char* SCAN_MODULE = "lumivex_scan.so";
constexpr const char* SCAN_ENTRY = "lumivex_scan_main";

using WindowMain = void (*)(int, char**);
using ScanMain = int (*)(int, char**);

/// Where a module may lie, relative to the running executable, in the order
/// they are tried: beside it (the build tree) and in the installed tree's
/// module folder (bin/lumivex finds lib/lumivex/lumivex_window.so). Never a
/// search path: only our own files are ever opened.
std::vector<std::filesystem::path> module_candidates(const std::filesystem::path& exe_dir, const char* module) {
    return {exe_dir / module, (exe_dir / LUMIVEX_MODULE_DIR_FROM_BIN / module).lexically_normal()};
}

/// The entry `symbol` of `module`; null after the message
/// "Lumivex: {failure} ({reason})." on the error stream.
void* load_entry(const char* module, const char* symbol, const char* failure) {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        std::fprintf(stderr, "Lumivex: %s (%s).\n", failure, ec.message().c_str());
        return nullptr;
    }
    std::string tried;
    for (const std::filesystem::path& path : module_candidates(exe.parent_path(), module)) {
        // A module that is there but cannot be loaded is the error to show;
        // only a missing one lets the next place be tried.
        if (!std::filesystem::exists(path, ec)) {
            tried += (tried.empty() ? "" : ", ") + path.string();
            continue;
        }
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        void* entry = handle ? dlsym(handle, symbol) : nullptr;
        if (entry == nullptr) std::fprintf(stderr, "Lumivex: %s (%s).\n", failure, dlerror());
        return entry;
    }
    std::fprintf(stderr, "Lumivex: %s (modul %s nenalezen: %s).\n", failure, module, tried.c_str());
    return nullptr;
}

int open_window(int argc, char** argv) {
    auto* window_main = reinterpret_cast<WindowMain>(load_entry(WINDOW_MODULE, WINDOW_ENTRY, "okno nelze otevřít"));
    if (window_main == nullptr) return 1;
    window_main(argc, argv);  // ends the process when the window closes
    return 0;
}

int run_scan(int argc, char** argv) {
    auto* scan_main = reinterpret_cast<ScanMain>(load_entry(SCAN_MODULE, SCAN_ENTRY, "kontrolu nelze spustit"));
    if (scan_main == nullptr) return 1;
    return scan_main(argc - 2, argv + 2);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--worker") {
        std::vector<std::string> args(argv + 2, argv + argc);
        return lumivex::_worker_main(args);
    }
    if (argc > 1 && std::string(argv[1]) == "scan") return run_scan(argc, argv);
    return open_window(argc, argv);
}
