#pragma once
// Runs one analysis in a separate worker process and turns its outcome into
// the console text. Lives beside the engine but the engine does not use it.

#include <optional>
#include <stdexcept>
#include <string>

namespace lumivex {

/// The outcome of one worker run.
struct WorkerResult {
    bool timed_out = false;
    std::optional<int> exit_code;  ///< 0..255, or -N for signal N; absent after a time-out
    std::string stdout;            ///< the report (CR LF and lone CR turned into LF)
    std::string stderr;            ///< the worker's diagnostics
};

/// A failure of the process facility (start, pipes, waiting, killing),
/// carrying the platform's message.
class LaunchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The file of the running program.
std::string current_executable();

/// Starts `executable --worker [--mem-limit-mb N] pdf_path`, drains both pipes
/// while waiting at most `timeout_seconds`, kills the worker at the limit.
/// Throws LaunchError on a failure of the process facility.
WorkerResult analyze_pdf_in_subprocess(const std::string& pdf_path, int timeout_seconds = 10,
                                       std::optional<int> memory_limit_mb = std::nullopt,
                                       const std::string& executable = current_executable());

/// The console text for a finished run: the report, the stderr block and
/// exactly one verdict line.
std::string compose_console_text(const WorkerResult& result, int timeout_seconds);

/// The three-line text shown instead when the launch failed.
std::string compose_launch_error_text(const std::string& message);

}  // namespace lumivex
