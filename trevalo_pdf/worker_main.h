#pragma once
// Worker mode: parse the command line, limit the address space, analyse one
// document and turn the result into the exit status.

#include <optional>
#include <string>
#include <vector>

namespace lumivex {

/// Exit statuses of the worker.
enum WorkerStatus : int {
    kStatusClean = 0,       ///< nothing found, or help requested
    kStatusSuspicious = 1,  ///< something found, or a failure escaped the analysis
    kStatusUsage = 2,       ///< bad command line
};

/// The body of worker mode; `argv` are the arguments after "--worker".
int _worker_main(const std::vector<std::string>& argv);

/// Sets RLIMIT_AS (soft = hard) to `memory_limit_mb` MiB; does nothing when
/// absent, and silently ignores a refusal by the system.
void _set_memory_limit(std::optional<long long> memory_limit_mb);

}  // namespace lumivex
