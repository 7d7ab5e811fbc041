#pragma once
// Runs one analysis in a separate worker process and turns its outcome into
// the console text. Lives beside the engine but the engine does not use it.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

namespace lumivex {

/// How much of each worker stream is kept; the rest is read and discarded.
inline constexpr std::size_t WORKER_STREAM_LIMIT_BYTES = 8 * 1024 * 1024;

/// The outcome of one worker run.
struct WorkerResult {
    bool timed_out = false;
    std::optional<int> exit_code;  ///< 0..255, or -N for signal N; absent after a time-out
    std::string stdout;            ///< the report (CR LF and lone CR turned into LF)
    std::string stderr;            ///< the worker's diagnostics, converted the same way
    bool stdout_truncated = false; ///< the worker wrote more than WORKER_STREAM_LIMIT_BYTES
    bool stderr_truncated = false; ///< the same for its error stream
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

/// The console text for a finished run: the report unless blank, the stderr
/// block unless blank, and exactly one verdict line. A cut stream ends with
/// a line telling so. The verdict depends only on `timed_out` and `exit_code`.
std::string compose_console_text(const WorkerResult& result, int timeout_seconds);

/// The three-line text shown instead when the launch failed.
std::string compose_launch_error_text(const std::string& message);

/// One whole check as the analysis thread runs it: starts the worker
/// (`executable`, or the running program when absent), composes the console
/// text, and replaces it by the launch error text when anything fails on the
/// way. Throws only when not even the error text can be built (std::bad_alloc).
std::string run_check_console_text(const std::string& pdf_path, int timeout_seconds,
                                   std::optional<int> memory_limit_mb,
                                   const std::optional<std::string>& executable = std::nullopt);

}  // namespace lumivex
