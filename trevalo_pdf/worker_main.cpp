#include "trevalo_pdf/worker_main.h"

#include <sys/resource.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <limits>
#include <new>

#include "trevalo_pdf/driver.h"
#include "trevalo_pdf/errors.h"
#include "trevalo_pdf/json_report.h"
#include "trevalo_pdf/text_report.h"
#include "trevalo_pdf/visible_text.h"

namespace lumivex {

namespace {

constexpr const char* PROGRAM = "lumivex --worker";
constexpr const char* USAGE = "usage: lumivex --worker [-h] [--mem-limit-mb MEM_LIMIT_MB] pdf_path";
constexpr const char* USAGE_OPTIONS = "       options: [--no-extra-checks] [--json | --visible-text]";

struct WorkerArgs {
    std::optional<long long> mem_limit_mb;
    bool no_extra_checks = false;
    bool json = false;
    bool visible_text = false;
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
    auto* json = app.add_flag("--json", args.json, "Zprava jako jeden dokument JSON misto ceskeho textu");
    app.add_flag("--visible-text", args.visible_text,
                 "Jen text, ktery ctenar na strankach vidi (strany oddelene znakem FF)")
        ->excludes(json);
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

namespace {

/// Writes the diagnostic of a failure that ended the analysis. Memory may be
/// exhausted here, so nothing is allocated: the pieces go straight to the
/// stream.
void write_failure_diagnostic(const std::exception& e, bool out_of_memory) {
    if (out_of_memory) {
        std::cerr << "Chyba: analyzu nelze dokoncit, dosla pamet (" << e.what() << ")." << std::endl;
    } else {
        std::cerr << "Chyba: analyza selhala: " << e.what() << std::endl;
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

int run_text_report(const WorkerArgs& args) {
    TextReport report(std::cout);
    return status_of(run_analysis(args, report, [](const char*, bool) {}));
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
    WorkerArgs args;
    if (const auto status = parse_arguments(argv, args)) return *status;
    _set_memory_limit(args.mem_limit_mb);

    if (args.json) return run_json_report(args);
    if (args.visible_text) return run_visible_text(args);
    return run_text_report(args);
}

}  // namespace lumivex
