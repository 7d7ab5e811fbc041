#include "trevalo_pdf/worker_main.h"

#include <sys/resource.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <limits>
#include <new>

#include "trevalo_pdf/driver.h"
#include "trevalo_pdf/page_pictures.h"
#include "trevalo_pdf/picture_sink.h"
#include "trevalo_pdf/text_report.h"

namespace lumivex {

namespace {

constexpr const char* PROGRAM = "lumivex --worker";
constexpr const char* USAGE = "usage: lumivex --worker [-h] [--mem-limit-mb MEM_LIMIT_MB] pdf_path";

// Page pictures are not started later than this after the worker's start,
// so that they leave the report's verdict inside the launcher's 10 s.
constexpr std::chrono::seconds PICTURE_TIME_BUDGET{5};

struct WorkerArgs {
    std::optional<long long> mem_limit_mb;
    bool no_extra_checks = false;
    std::optional<std::string> pictures_dir;
    std::string pdf_path;
};

// Fills `args` from `argv`; returns an exit status when the run ends here
// (help shown, or a usage error reported).
std::optional<int> parse_arguments(const std::vector<std::string>& argv, WorkerArgs& args) {
    CLI::App app{"PDF hidden-content worker", PROGRAM};
    app.set_help_flag("-h,--help", "Zobrazit tuto napovedu a skoncit");
    app.add_option("--mem-limit-mb", args.mem_limit_mb, "Limit adresniho prostoru workeru v MiB")
        ->type_name("MEM_LIMIT_MB");
    app.add_flag("--no-extra-checks", args.no_extra_checks,
                 "Jen zakladni kontroly: bez rozsirenych kontrol viditelnosti");
    app.add_option("--pictures", args.pictures_dir, "Slozka pro obrazky stran s vyznacenymi nalezy")
        ->type_name("DIR");
    app.add_option("pdf_path", args.pdf_path, "Cesta k PDF souboru")->required()->type_name("");

    std::vector<std::string> reversed(argv.rbegin(), argv.rend());  // CLI11 consumes from the back
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help() << std::flush;
        return STATUS_CLEAN;
    } catch (const CLI::ParseError& e) {
        std::cerr << USAGE << '\n' << PROGRAM << ": error: " << e.what() << std::endl;
        return STATUS_USAGE;
    }
    return std::nullopt;
}

// After the report: the pictures of the findings' pages. Whatever goes
// wrong here is a line on the error stream; the report and the exit status
// stay as the analysis left them.
void write_pictures(const std::string& pdf_path, const PictureMarkCollector& marks, const std::string& dir,
                    std::chrono::steady_clock::time_point started) {
    try {
        if (marks.left_out() > 0) {
            std::cerr << "Obrazky stran: vyznaceno prvnich " << MAX_PICTURE_MARKS << " nalezu, dalsich "
                      << marks.left_out() << " bez obrazku." << std::endl;
        }
        write_page_pictures(pdf_path, marks.marks(), dir, started + PICTURE_TIME_BUDGET, std::cerr);
    } catch (const std::bad_alloc& e) {
        std::cerr << "Obrazky stran nelze dokoncit, dosla pamet (" << e.what() << ")." << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "Obrazky stran nelze vytvorit: " << e.what() << std::endl;
    }
}

}  // namespace

void _set_memory_limit(std::optional<long long> memory_limit_mb) {
    if (!memory_limit_mb || !MEMORY_LIMIT_ENFORCED) return;
    constexpr long long MIB = 1024 * 1024;
    const long long mb = *memory_limit_mb;
    // Values the limit type cannot hold are treated like a refusal.
    if (mb < 0 || mb > std::numeric_limits<long long>::max() / MIB) return;
    const rlimit limit{static_cast<rlim_t>(mb * MIB), static_cast<rlim_t>(mb * MIB)};
    (void)setrlimit(RLIMIT_AS, &limit);
}

int _worker_main(const std::vector<std::string>& argv) {
    const auto started = std::chrono::steady_clock::now();
    WorkerArgs args;
    if (const auto status = parse_arguments(argv, args)) return *status;
    _set_memory_limit(args.mem_limit_mb);

    AnalysisOptions options;
    options.extra_checks = !args.no_extra_checks;
    TextReport report(std::cout);
    try {
        if (!args.pictures_dir)
            return analyze_pdf_the_correct_way(args.pdf_path, report, options) ? STATUS_SUSPICIOUS : STATUS_CLEAN;
        // The report is written as before; the collector keeps what the
        // pictures need and they are made once the report is complete.
        PictureMarkCollector marks;
        SinkTee sinks({&report, &marks});
        const bool found = analyze_pdf_the_correct_way(args.pdf_path, sinks, options);
        write_pictures(args.pdf_path, marks, *args.pictures_dir, started);
        return found ? STATUS_SUSPICIOUS : STATUS_CLEAN;
    } catch (const std::bad_alloc& e) {
        std::cerr << "Chyba: analyzu nelze dokoncit, dosla pamet (" << e.what() << ")." << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "Chyba: analyza selhala: " << e.what() << std::endl;
    }
    return STATUS_SUSPICIOUS;
}

}  // namespace lumivex
