#pragma once
// Runs one analysis in a separate worker process and turns its outcome into
// the console text. Lives beside the engine but the engine does not use it.

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumivex {

/// How much of each worker stream is kept; the rest is read and discarded.
inline constexpr std::size_t WORKER_STREAM_LIMIT_BYTES = 8 * 1024 * 1024;

/// The message of a launch error text when the failure carries none of
/// its own (not a std::exception).
inline constexpr char UNKNOWN_FAILURE_MESSAGE[] = "neznámá chyba";

/// The outcome of one worker run.
struct WorkerResult {
    bool timed_out = false;
    std::optional<int> exit_code;  ///< 0..255, or -N for signal N; absent after a time-out or a stop
    std::string stdout;            ///< the report (CR LF and lone CR turned into LF)
    std::string stderr;            ///< the worker's diagnostics, converted the same way
    bool stdout_truncated = false; ///< the worker wrote more than WORKER_STREAM_LIMIT_BYTES
    bool stderr_truncated = false; ///< the same for its error stream
    bool stopped = false;          ///< killed because the caller asked to stop (see run_worker)
};

/// A failure of the process facility (start, pipes, waiting, killing),
/// carrying the platform's message.
class LaunchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The file of the running program. Throws LaunchError when the system
/// cannot tell it.
std::string current_executable();

/// Starts `executable --worker [--mem-limit-mb N] [--pictures DIR] pdf_path`
/// with both output streams piped and standard input, working directory and environment
/// inherited; `pdf_path` is passed as one unchanged argument. Drains both
/// pipes while waiting at most `timeout_seconds` (counted from just after
/// the start), kills the worker (SIGKILL) at the limit, then reads both pipes
/// to their end and reaps it. Each stream keeps its first
/// WORKER_STREAM_LIMIT_BYTES (cut on a character boundary). Blocks the calling
/// thread; safe on any thread, with or without a QCoreApplication, and needs
/// no event loop. Throws LaunchError on a failure of the process facility.
/// With `pictures_dir` the worker also writes page pictures of its findings
/// into that existing folder.
WorkerResult analyze_pdf_in_subprocess(const std::string& pdf_path, int timeout_seconds = 10,
                                       std::optional<int> memory_limit_mb = std::nullopt,
                                       const std::string& executable = current_executable(),
                                       const std::optional<std::string>& pictures_dir = std::nullopt);

/// The same run with `while_waiting` called on the waiting thread between
/// waits of a few milliseconds while the worker runs (none when empty). An
/// exception it throws ends the run at once: the worker is killed and
/// reaped, and the exception reaches the caller. Lets a test fail in the
/// middle of a run.
WorkerResult analyze_pdf_in_subprocess_watched(const std::string& pdf_path, int timeout_seconds,
                                               std::optional<int> memory_limit_mb, const std::string& executable,
                                               const std::function<void()>& while_waiting);

/// One worker run as run_worker starts it.
struct WorkerLaunch {
    std::string executable;                   ///< the program to start in worker mode
    std::vector<std::string> worker_options;  ///< placed after the memory limit, before the path (e.g. "--json")
    std::string pdf_path;
    int timeout_seconds = 10;
    std::optional<int> memory_limit_mb;
    /// Called on the waiting thread between waits of a few milliseconds while
    /// the worker runs (none when empty). An exception it throws ends the run
    /// at once: the worker is killed and reaped, and the exception reaches
    /// the caller.
    std::function<void()> while_waiting;
};

/// How often run_worker looks at its stop flag while it waits.
inline constexpr int STOP_POLL_MS = 50;

/// analyze_pdf_in_subprocess with worker options and a way to end the run
/// early: `executable --worker [--mem-limit-mb N] OPTIONS... pdf_path`, with
/// the same pipes, limits and kill. When `stop` becomes true (it may be set
/// from any thread or from a signal handler) the worker is killed within
/// STOP_POLL_MS and the result has `stopped` set and no exit code; a stop
/// already set before the start still starts and kills the worker, so every
/// call reaps what it started. Throws LaunchError like
/// analyze_pdf_in_subprocess.
WorkerResult run_worker(const WorkerLaunch& launch, const std::atomic<bool>* stop = nullptr);

/// The one verdict line the console shows for a finished run: the time-out
/// line, the line for a missing exit status, the exit-code line or the clean
/// line, decided by `timed_out` and `exit_code` alone.
std::string worker_verdict_line(const WorkerResult& result, int timeout_seconds);

/// The console text for a finished run: the report unless blank, the stderr
/// block unless blank, and exactly one verdict line. A cut stream ends with
/// a line telling so. The verdict depends only on `timed_out` and `exit_code`.
std::string compose_console_text(const WorkerResult& result, int timeout_seconds);

/// The three-line text shown instead when the launch failed.
std::string compose_launch_error_text(const std::string& message);

/// One whole check as the analysis thread runs it: starts the worker
/// (`executable`, or the running program when absent), composes the console
/// text, and replaces it by the launch error text when anything fails on the
/// way. With `pictures_dir` the worker also writes its page pictures there.
/// Throws only when not even the error text can be built (std::bad_alloc).
std::string run_check_console_text(const std::string& pdf_path, int timeout_seconds,
                                   std::optional<int> memory_limit_mb,
                                   const std::optional<std::string>& executable = std::nullopt,
                                   const std::optional<std::string>& pictures_dir = std::nullopt);

}  // namespace lumivex
