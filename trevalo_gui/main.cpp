// Entry point: the first argument alone chooses the mode. "--worker" runs one
// analysis in this process; "scan" checks many documents, each in a worker
// of its own; anything else opens the window. Scan mode and the window live
// in modules beside the executable (see scan_module.cpp, window_module.cpp),
// so a worker never loads them or Qt.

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
constexpr const char* SCAN_MODULE = "lumivex_scan.so";
constexpr const char* SCAN_ENTRY = "lumivex_scan_main";

using WindowMain = void (*)(int, char**);
using ScanMain = int (*)(int, char**);

/// The entry `symbol` of `module`, looked up next to the running executable
/// only; null after the message "Lumivex: {failure} ({reason})."
void* load_entry(const char* module, const char* symbol, const char* failure) {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        std::fprintf(stderr, "Lumivex: %s (%s).\n", failure, ec.message().c_str());
        return nullptr;
    }
    const std::string path = (exe.parent_path() / module).string();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* entry = handle ? dlsym(handle, symbol) : nullptr;
    if (entry == nullptr) std::fprintf(stderr, "Lumivex: %s (%s).\n", failure, dlerror());
    return entry;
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
