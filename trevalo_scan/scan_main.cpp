/*
 * Runs scan mode: parses the options, gathers the files, checks each one in its own worker process
 * started with --json, and writes one result line per file as it finishes, then a summary.
 * ScanRun's threads take files through a shared atomic index and report under one mutex, while the
 * calling thread redraws the progress line. The stop atomics are written by the signal handler and
 * polled by every thread between files. StopSignals is installed before any input is read and
 * stays in place until scan_main returns.
 */
#include "trevalo_scan/scan_main.h"

#include <signal.h>
#include <string.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>

#include "trevalo_pdf/launcher.h"
#include "trevalo_scan/scan_inputs.h"
#include "trevalo_scan/scan_outcome.h"
#include "trevalo_scan/scan_output.h"

namespace lumivex::scan {

namespace {

constexpr const char* PROGRAM = "lumivex scan";
// The default for --timeout, in seconds.
constexpr int DEFAULT_TIMEOUT_SECONDS = 10;
constexpr int DEFAULT_MEMORY_LIMIT_MB = 512;
constexpr auto PROGRESS_INTERVAL = std::chrono::milliseconds(500);

struct ScanOptions {
    // 0 is replaced by the core count in scan_main before the run starts.
    int jobs = 0;  ///< 0: one per core
    bool json = false;
    int timeout_seconds = DEFAULT_TIMEOUT_SECONDS;
    int memory_limit_mb = DEFAULT_MEMORY_LIMIT_MB;
    std::optional<std::string> files_from;
    std::vector<std::string> paths;
};

// The stop request. A signal handler may only touch lock-free atomics.
std::atomic<bool> stop_requested{false};
std::atomic<int> stop_signal{0};
// A signal handler may only touch lock-free atomics, so this check turns that requirement into a
// compile error instead of undefined behaviour.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// The signal number is stored before the flag, so a thread that sees the flag set also finds the
// signal that caused it.
extern "C" void request_stop(int signal_number) {
    stop_signal.store(signal_number);
    stop_requested.store(true);
}

// Each handler saved in previous_ matches the signal at the same index of this array.
constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGPIPE};

/// Installs the stop handler for the scan's lifetime and puts the previous
/// handlers back afterwards.
class StopSignals {
public:
    // Both atomics are reset so that a stop from an earlier scan in the same process does not end
    // this one at once.
    StopSignals() {
        stop_requested.store(false);
        stop_signal.store(0);
        struct sigaction action {};
        action.sa_handler = request_stop;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(STOP_SIGNALS); ++i) sigaction(STOP_SIGNALS[i], &action, &previous_[i]);
    }
    // Restores each signal's earlier handler.
    ~StopSignals() {
        for (std::size_t i = 0; i < std::size(STOP_SIGNALS); ++i) sigaction(STOP_SIGNALS[i], &previous_[i], nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct sigaction previous_[std::size(STOP_SIGNALS)] {};
};

// Returns a status when the run ends here: help shown (SCAN_ALL_CLEAN) or a usage error
// (SCAN_USAGE); nullopt means the scan should go on.
std::optional<int> parse_options(const std::vector<std::string>& argv, ScanOptions& options, std::ostream& out,
                                 std::ostream& err) {
    CLI::App app{"Kontrola mnoha PDF souborů, každý ve vlastním worker procesu", PROGRAM};
    app.set_help_flag("-h,--help", "Zobrazit tuto nápovědu a skončit");
    app.add_option("-j,--jobs", options.jobs, "Počet současně běžících workerů (výchozí: počet jader)")
        ->check(CLI::PositiveNumber);
    app.add_flag("--json", options.json, "Výsledky jako JSON Lines, jeden objekt na soubor");
    app.add_option("--timeout", options.timeout_seconds, "Časový limit jednoho workeru v sekundách")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_option("--mem-limit-mb", options.memory_limit_mb, "Limit adresního prostoru workeru v MiB")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    app.add_option("--files-from", options.files_from, "Soubor se seznamem cest, jedna na řádek ('-': standardní vstup)")
        ->type_name("FILE|-");
    app.add_option("paths", options.paths, "Soubory a složky ke kontrole")->type_name("PATH...");

    std::vector<std::string> reversed(argv.rbegin(), argv.rend());  // CLI11 consumes from the back
    try {
        app.parse(reversed);
        // Thrown inside the try so that a missing path gets the same usage message as any other
        // parse error.
        if (options.paths.empty() && !options.files_from) {
            throw CLI::ValidationError("PATH", "zadejte alespoň jednu cestu nebo --files-from");
        }
    } catch (const CLI::CallForHelp&) {
        out << app.help() << std::flush;
        return SCAN_ALL_CLEAN;
    } catch (const CLI::ParseError& e) {
        err << "usage: " << PROGRAM
            << " [--jobs N] [--json] [--timeout S] [--mem-limit-mb M] [--files-from FILE|-] PATH...\n"
            << PROGRAM << ": error: " << e.what() << std::endl;
        return SCAN_USAGE;
    }
    return std::nullopt;
}

// Paths named on the command line come first, followed by the listed ones. A list that cannot be
// read adds one problem, and the named paths are still collected.
ScanInputs gather_inputs(const ScanOptions& options, std::istream& in) {
    ScanInputs inputs;
    std::vector<std::string> paths = options.paths;
    if (options.files_from) {
        const std::string& source = *options.files_from;
        try {
            if (source == "-") {
                const auto listed = read_path_list(in);
                paths.insert(paths.end(), listed.begin(), listed.end());
            } else {
                std::ifstream list(source);
                // errno is read right after the failed open, before any other call can change it.
                if (!list) throw std::runtime_error(std::string("soubor nelze otevřít (") + strerror(errno) + ")");
                const auto listed = read_path_list(list);
                paths.insert(paths.end(), listed.begin(), listed.end());
            }
        } catch (const std::exception& e) {
            inputs.problems.push_back("--files-from " + source + ": " + e.what());
        }
    }
    for (const std::string& path : paths) collect_path(path, inputs);
    return inputs;
}

std::string signal_name(int signal_number) {
    switch (signal_number) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGPIPE: return "SIGPIPE";
        default: return "signal " + std::to_string(signal_number);
    }
}

/// Everything the worker threads share: the next file, the totals and the
/// output, behind one mutex so lines never interleave.
class ScanRun {
public:
    // options and executable are kept by reference, so both must outlive the run.
    ScanRun(const ScanOptions& options, const std::string& executable, std::vector<std::string> files,
            std::ostream& out, std::ostream& err, bool progress)
        : options_(options), executable_(executable), files_(std::move(files)), out_(out), err_(err),
          progress_(progress), started_(std::chrono::steady_clock::now()) {
        totals_.total = files_.size();
    }

    void set_input_problems(std::size_t count) { totals_.input_problems = count; }

    /// Runs the workers, `jobs` at a time, until every file is done or a stop
    /// is requested; returns when every worker has been reaped.
    void run(int jobs) {
        std::vector<std::thread> threads;
        // One thread per file at most, for example 8 jobs and 3 files start 3 threads. With no
        // files the wait loop ends at once because 0 < 0 is false.
        const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(jobs), files_.size());
        for (std::size_t i = 0; i < count; ++i) threads.emplace_back([this] { work(); });
        {
            std::unique_lock lock(mutex_);
            // Wakes when a thread publishes or finishes, or every 500 ms at the latest, so the
            // elapsed time on the progress line keeps moving.
            while (running_threads_(count)) {
                changed_.wait_for(lock, PROGRESS_INTERVAL);
                draw_progress();
            }
            // Cleared while still holding the lock, before the summary is written.
            clear_progress();
        }
        // Every thread has already left its loop at this point, so each join only reaps a thread
        // that is ending.
        for (std::thread& thread : threads) thread.join();
    }

    const ScanTotals& totals() const { return totals_; }
    std::chrono::steady_clock::duration elapsed() const { return std::chrono::steady_clock::now() - started_; }

private:
    bool running_threads_(std::size_t count) const { return finished_threads_ < count; }

    void work() {
        for (;;) {
            // Each index goes to exactly one thread; indexes past the end just end that thread's
            // loop.
            const std::size_t index = next_.fetch_add(1);
            if (index >= files_.size() || stop_requested.load()) break;
            const FileOutcome outcome = check(files_[index]);
            // A worker cut short by the stop is not counted or printed, so the totals cover only
            // real results.
            if (stop_requested.load()) break;  // a worker ended by the stop is no result
            publish(outcome);
        }
        std::lock_guard lock(mutex_);
        ++finished_threads_;
        changed_.notify_all();
    }

    FileOutcome check(const std::string& path) const {
        const auto start = std::chrono::steady_clock::now();
        FileOutcome outcome;
        try {
            // The stop flag is passed along so that a stop also reaches a worker that is still
            // running.
            const WorkerResult result = run_worker(
                WorkerLaunch{executable_, {"--json"}, path, options_.timeout_seconds, options_.memory_limit_mb, {}},
                &stop_requested);
            outcome = classify_run(path, result, options_.timeout_seconds);
        } catch (const std::exception& e) {
            outcome = launch_failure(path, e.what());
        }
        // The time covers the launch and classification as well as the worker's own run.
        outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return outcome;
    }

    // Counting, clearing, writing and redrawing all happen under one lock, so a result line never
    // lands in the middle of the progress line.
    void publish(const FileOutcome& outcome) {
        std::lock_guard lock(mutex_);
        ++totals_.done;
        switch (outcome.verdict) {
            case Verdict::clean: ++totals_.clean; break;
            case Verdict::suspicious: ++totals_.suspicious; break;
            case Verdict::error: ++totals_.errors; break;
        }
        clear_progress();
        out_ << (options_.json ? json_line(outcome) : text_line(outcome)) << '\n' << std::flush;
        draw_progress();
        changed_.notify_all();
    }

    // The progress line is redrawn in place; it is cleared before any other
    // output so it never mixes with a result line on the same terminal.
    void draw_progress() {
        if (!progress_) return;
        // "\r" returns to the start of the line and "\x1b[K" erases the rest of it, so a shorter
        // text leaves no tail of the previous one.
        err_ << '\r' << progress_text(totals_, elapsed()) << "\x1b[K" << std::flush;
        progress_shown_ = true;
    }
    void clear_progress() {
        if (!progress_shown_) return;
        err_ << "\r\x1b[K" << std::flush;
        progress_shown_ = false;
    }

    const ScanOptions& options_;
    const std::string& executable_;
    const std::vector<std::string> files_;
    std::ostream& out_;
    std::ostream& err_;
    const bool progress_;
    const std::chrono::steady_clock::time_point started_;

    // Advanced without the mutex, because fetch_add alone gives each thread a distinct file.
    std::atomic<std::size_t> next_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_; run keeps waiting until it reaches the number of threads started.
    std::size_t finished_threads_ = 0;
    ScanTotals totals_;
    bool progress_shown_ = false;
};

/// The files, largest first: a long check started last would leave the
/// other workers idle at the end, and size is the cheap hint of length at
/// hand. Results are reported in completion order anyway.
std::vector<std::string> largest_first(std::vector<std::string> files) {
    std::vector<std::pair<std::uintmax_t, std::string>> sized;
    sized.reserve(files.size());
    for (std::string& file : files) {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(file, ec);
        // A file whose size cannot be read counts as 0 and goes last.
        sized.emplace_back(ec ? 0 : size, std::move(file));
    }
    // Stable, so files of equal size keep the order they were found in: sizes 5, 1 and 5 MB run as
    // first, third, second.
    std::stable_sort(sized.begin(), sized.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    files.clear();
    for (auto& [size, file] : sized) files.push_back(std::move(file));
    return files;
}

}  // namespace

int scan_main(const std::vector<std::string>& argv, const std::string& worker_executable, std::istream& in,
              std::ostream& out, std::ostream& err, bool progress) {
    ScanOptions options;
    if (const auto status = parse_options(argv, options, out, err)) return *status;
    // hardware_concurrency may return 0, so at least one job is used.
    if (options.jobs == 0) options.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

    // Installed before the inputs are gathered, so a signal while a list is read also stops the
    // scan; the threads then end before their first file.
    const StopSignals signals;
    ScanInputs inputs = gather_inputs(options, in);
    for (const std::string& problem : inputs.problems) err << PROGRAM << ": " << problem << '\n';
    // The run still goes ahead, and with no files it only writes the summary.
    if (inputs.files.empty()) err << PROGRAM << ": žádný soubor PDF ke kontrole" << '\n';
    err << std::flush;

    ScanRun run(options, worker_executable, largest_first(std::move(inputs.files)), out, err, progress);
    run.set_input_problems(inputs.problems.size());
    run.run(options.jobs);

    const int stopped_by = stop_signal.load();
    const std::string summary =
        summary_line(run.totals(), run.elapsed(), stopped_by ? signal_name(stopped_by) : std::string());
    (options.json ? err : out) << summary << '\n' << std::flush;

    // For example SIGINT, number 2, ends the scan with 130.
    if (stopped_by) return 128 + stopped_by;
    const ScanTotals& totals = run.totals();
    // An empty scan is never all clean, and neither is one where a path gave nothing to check.
    const bool all_clean = totals.input_problems == 0 && totals.total > 0 && totals.clean == totals.total;
    return all_clean ? SCAN_ALL_CLEAN : SCAN_NOT_ALL_CLEAN;
}

}  // namespace lumivex::scan
