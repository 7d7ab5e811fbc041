#include "trevalo_pdf/worker_main.h"

#include <signal.h>
#include <sys/prctl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <limits>
#include <new>

#include "trevalo_pdf/driver.h"
#include "trevalo_pdf/errors.h"
#include "trevalo_pdf/json_report.h"
#include "trevalo_pdf/page_pictures.h"
#include "trevalo_pdf/picture_sink.h"
#include "trevalo_pdf/text_report.h"
#include "trevalo_pdf/visible_text.h"

namespace lumivex {

namespace {

constexpr const char* PROGRAM = "lumivex --worker";
constexpr const char* USAGE = "usage: lumivex --worker [-h] [--mem-limit-mb MEM_LIMIT_MB] pdf_path";
constexpr const char* USAGE_OPTIONS = "       options: [--no-extra-checks] [--json | --visible-text]";

// Page pictures are not started later than this after the worker's start,
// so that they leave the report's verdict inside the launcher's 10 s.
constexpr std::chrono::seconds PICTURE_TIME_BUDGET{5};

struct WorkerArgs {
    std::optional<long long> mem_limit_mb;
    bool no_extra_checks = false;
    bool json = false;
    bool visible_text = false;
    std::optional<std::string> pictures_dir;
    std::string pdf_path;
};

// Fills `args` from `argv`; returns an exit status when the run ends here
// (help shown, or a usage error reported).
std::optional<int> parse_arguments(const std::vector<std::string>& argv, WorkerArgs& args) {
    CLI::App app{"PDF hidden-content worker", PROGRAM};
    app.set_help_flag("-h,--help", "Zobrazit tuto nápovědu a skončit");
    app.add_option("--mem-limit-mb", args.mem_limit_mb, "Limit adresního prostoru workeru v MiB")
        ->type_name("MEM_LIMIT_MB");
    app.add_flag("--no-extra-checks", args.no_extra_checks,
                 "Jen základní kontroly: bez rozšířených kontrol viditelnosti");
    auto* json = app.add_flag("--json", args.json, "Zpráva jako jeden dokument JSON místo českého textu");
    app.add_flag("--visible-text", args.visible_text,
                 "Jen text, který čtenář na stránkách vidí (strany oddělené znakem FF)")
        ->excludes(json);
    app.add_option("--pictures", args.pictures_dir, "Složka pro obrázky stran s vyznačenými nálezy")
        ->type_name("DIR");
    app.add_option("pdf_path", args.pdf_path, "Cesta k PDF souboru")->required()->type_name("");

    std::vector<std::string> reversed(argv.rbegin(), argv.rend());  // CLI11 consumes from the back
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help() << std::flush;
        return STATUS_CLEAN;
    } catch (const CLI::ParseError& e) {
        std::cerr << USAGE << '\n' << USAGE_OPTIONS << '\n' << PROGRAM << ": error: " << e.what() << std::endl;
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
            std::cerr << "Obrázky stran: vyznačeno prvních " << MAX_PICTURE_MARKS << " nálezů, dalších "
                      << marks.left_out() << " bez obrázku." << std::endl;
        }
        write_page_pictures(pdf_path, marks.marks(), dir, started + PICTURE_TIME_BUDGET, std::cerr);
    } catch (const std::bad_alloc& e) {
        std::cerr << "Obrázky stran nelze dokončit, došla paměť (" << e.what() << ")." << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "Obrázky stran nelze vytvořit: " << e.what() << std::endl;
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

void _bind_worker_lifetime() {
    // A window killed while its check runs would otherwise leave the worker
    // running on a document that keeps MuPDF busy, with nobody to end it.
    const pid_t parent = getppid();
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && getppid() != parent) {
        // The parent ended before the request took effect; the kernel will
        // not send the signal for it any more.
        (void)kill(getpid(), SIGKILL);
    }
    const rlimit cpu{static_cast<rlim_t>(WORKER_CPU_LIMIT_SECONDS), static_cast<rlim_t>(WORKER_CPU_LIMIT_SECONDS)};
    (void)setrlimit(RLIMIT_CPU, &cpu);
}

void _keep_freed_memory() {
    // Every page builds and drops buffers of a few hundred KiB. By default
    // glibc maps each of them anew and returns it to the kernel when freed,
    // and on a long document the page faults of that took a third of the
    // time. Freed memory is now kept for the next page; the address-space
    // limit still bounds the whole.
    (void)mallopt(M_MMAP_THRESHOLD, 64 << 20);
    (void)mallopt(M_TRIM_THRESHOLD, 128 << 20);
}

namespace {

/// Writes the diagnostic of a failure that ended the analysis. Memory may be
/// exhausted here, so nothing is allocated: the pieces go straight to the
/// stream.
void write_failure_diagnostic(const std::exception& e, bool out_of_memory) {
    if (out_of_memory) {
        std::cerr << "Chyba: analýzu nelze dokončit, došla paměť (" << e.what() << ")." << std::endl;
    } else {
        std::cerr << "Chyba: analýza selhala: " << e.what() << std::endl;
    }
}

/// Runs the analysis into `sink`. A failure that escapes it is written to
/// the error stream and handed to `on_failure` (message, out of memory),
/// which must not throw; the result is then nullopt.
template <typename OnFailure>
std::optional<bool> run_analysis(const WorkerArgs& args, FindingSink& sink, OnFailure on_failure) {
    AnalysisOptions options;
    options.extra_checks = !args.no_extra_checks;
    try {
        return analyze_pdf_the_correct_way(args.pdf_path, sink, options);
    } catch (const std::bad_alloc& e) {
        write_failure_diagnostic(e, true);
        on_failure(e.what(), true);
    } catch (const std::exception& e) {
        write_failure_diagnostic(e, false);
        on_failure(e.what(), false);
    }
    return std::nullopt;
}

int status_of(const std::optional<bool>& found) { return found.value_or(true) ? STATUS_SUSPICIOUS : STATUS_CLEAN; }

int run_text_report(const WorkerArgs& args, std::chrono::steady_clock::time_point started) {
    TextReport report(std::cout);
    // What the report holds is delivered also when the run fails.
    const auto deliver = [&report](const char*, bool) { report.checkpoint(); };
    if (!args.pictures_dir) return status_of(run_analysis(args, report, deliver));
    // The report is written as before; the collector keeps what the pictures
    // need and they are made once the report is complete.
    PictureMarkCollector marks;
    SinkTee sinks({&report, &marks});
    const std::optional<bool> found = run_analysis(args, sinks, deliver);
    if (found) write_pictures(args.pdf_path, marks, *args.pictures_dir, started);
    return status_of(found);
}

// The document is written once the run has ended, also after a failure, so
// the output is always one whole JSON document.
int run_json_report(const WorkerArgs& args) {
    JsonReport report(args.pdf_path);
    const std::optional<bool> found = run_analysis(
        args, report, [&](const char* message, bool oom) noexcept { report.analysis_failed(message, oom); });
    report.write(std::cout);
    return status_of(found);
}

// Text is written only for a document analysed to its end: after a failure
// nothing is known about what the remaining pages hide.
int run_visible_text(const WorkerArgs& args) {
    HiddenSpanCollector hidden;
    const std::optional<bool> found = run_analysis(args, hidden, [](const char*, bool) {});
    if (!found) return STATUS_SUSPICIOUS;
    if (hidden.early_error_message()) {
        std::cerr << *hidden.early_error_message() << std::endl;
        return STATUS_SUSPICIOUS;
    }
    try {
        std::cout << visible_document_text(args.pdf_path, hidden) << std::flush;
    } catch (const std::bad_alloc& e) {
        write_failure_diagnostic(e, true);
        return STATUS_SUSPICIOUS;
    } catch (const std::exception& e) {
        write_failure_diagnostic(e, false);
        return STATUS_SUSPICIOUS;
    }
    return status_of(found);
}

}  // namespace

int _worker_main(const std::vector<std::string>& argv) {
    const auto started = std::chrono::steady_clock::now();
    _bind_worker_lifetime();
    _keep_freed_memory();
    WorkerArgs args;
    if (const auto status = parse_arguments(argv, args)) return *status;
    _set_memory_limit(args.mem_limit_mb);

    if (args.json) return run_json_report(args);
    if (args.visible_text) return run_visible_text(args);
    return run_text_report(args, started);
}

}  // namespace lumivex
