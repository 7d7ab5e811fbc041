#pragma once
// Worker mode: tie the worker to its parent, parse the command line, limit
// the address space, analyse one document and turn the result into the exit
// status.

#include <optional>
#include <string>
#include <vector>

namespace lumivex {

/// Exit statuses of the worker.
enum WorkerStatus : int {
    STATUS_CLEAN = 0,       ///< nothing found, or help requested
    STATUS_SUSPICIOUS = 1,  ///< something found, or a failure escaped the analysis
    STATUS_USAGE = 2,       ///< bad command line
};

/// The body of worker mode; `argv` are the arguments after "--worker".
int _worker_main(const std::vector<std::string>& argv);

/// False in a build with AddressSanitizer: its shadow memory takes terabytes
/// of address space at start, so under any address-space limit every later
/// mapping would fail. Such a test build runs its worker without the limit.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool MEMORY_LIMIT_ENFORCED = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool MEMORY_LIMIT_ENFORCED = false;
#else
inline constexpr bool MEMORY_LIMIT_ENFORCED = true;
#endif
#else
inline constexpr bool MEMORY_LIMIT_ENFORCED = true;
#endif

/// Processor time a worker may use, in seconds: a little above the
/// launcher's 10 s time limit, so that only a worker nobody waits for any
/// more meets it.
inline constexpr int WORKER_CPU_LIMIT_SECONDS = 12;

/// Ties the worker's life to the process that started it: the kernel ends
/// the worker (SIGKILL) when that parent ends, and bounds its processor time
/// (RLIMIT_CPU, soft = hard = WORKER_CPU_LIMIT_SECONDS, which ends it with
/// SIGKILL). A parent that ended before the tie was made ends the worker at
/// once. A refusal by the system is ignored, like the memory limit's.
void _bind_worker_lifetime();

/// Keeps memory the analysis frees for its next page instead of returning
/// it to the kernel (allocations below 64 MiB come from the heap).
void _keep_freed_memory();

/// Sets RLIMIT_AS (soft = hard) to `memory_limit_mb` MiB; does nothing when
/// absent or when the limit is not enforced in this build (see above), and
/// silently ignores a refusal by the system.
void _set_memory_limit(std::optional<long long> memory_limit_mb);

}  // namespace lumivex
