#pragma once
// `lumivex scan`: many documents, each checked by its own worker process
// with the window's limits, several at a time.

#include <iosfwd>
#include <string>
#include <vector>

namespace lumivex::scan {

/// Exit statuses of a scan. An interrupted scan ends with 128 + the signal's
/// number, as a shell expects of a program that a signal ended.
enum ScanStatus : int {
    SCAN_ALL_CLEAN = 0,
    SCAN_NOT_ALL_CLEAN = 1,  ///< a file suspicious or failed, or a path that gave nothing to check
    SCAN_USAGE = 2,
};

/// The body of scan mode; `argv` are the arguments after "scan". Workers are
/// started from `worker_executable`. Results go to `out`, messages, the
/// progress line (only when `progress` is true) and, in JSON mode, the
/// summary go to `err`; `in` serves `--files-from -`. SIGINT, SIGTERM and
/// SIGPIPE stop the scan: every running worker is killed and reaped, and the
/// summary of what finished is still written.
int scan_main(const std::vector<std::string>& argv, const std::string& worker_executable, std::istream& in,
              std::ostream& out, std::ostream& err, bool progress);

}  // namespace lumivex::scan
