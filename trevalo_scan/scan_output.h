#pragma once
// How a scan writes its results: one line per file as each finishes, a
// progress line for a person watching, and the closing summary.

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

#include "trevalo_scan/scan_outcome.h"

namespace lumivex::scan {

/// Running totals of a scan.
struct ScanTotals {
    std::size_t total = 0;  ///< files found
    std::size_t done = 0;
    std::size_t clean = 0;
    std::size_t suspicious = 0;
    std::size_t errors = 0;
    std::size_t input_problems = 0;  ///< paths that gave nothing to check
};

/// The text line of one file: verdict word, path and number of findings
/// ("-" when unknown), separated by tabs, then the reason when there is one.
std::string text_line(const FileOutcome& outcome);

/// The JSON Lines object of one file (one line, no line break): path,
/// verdict, findings, notices, reason, exit_code, timed_out, seconds and the
/// worker's report.
std::string json_line(const FileOutcome& outcome);

/// "[done/total] podezřelých: S, chyb: E, 12 s".
std::string progress_text(const ScanTotals& totals, std::chrono::steady_clock::duration elapsed);

/// The closing summary line; `signal_name` is empty unless the scan was
/// interrupted.
std::string summary_line(const ScanTotals& totals, std::chrono::steady_clock::duration elapsed,
                         const std::string& signal_name);

}  // namespace lumivex::scan
