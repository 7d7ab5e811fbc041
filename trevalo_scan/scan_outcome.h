#pragma once
// The verdict of one scanned file, decided from its worker run.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "trevalo_pdf/launcher.h"

namespace lumivex::scan {

enum class Verdict { clean, suspicious, error };

/// What the scan reports for one file.
struct FileOutcome {
    std::string path;
    Verdict verdict = Verdict::suspicious;
    std::optional<int> findings;  ///< absent when the worker gave no report
    std::optional<int> notices;
    std::string reason;           ///< why the file is not plainly clean or suspicious; empty otherwise
    std::optional<int> exit_code;
    bool timed_out = false;
    double seconds = 0;
    nlohmann::json report;        ///< the worker's JSON report, null when it gave none
};

/// The outcome of a worker run started with "--json". A time-out, a crash, a
/// missing exit status or an exit status other than 0 and 1 makes the file
/// suspicious with the window's verdict line as the reason. Otherwise the
/// report decides between clean, suspicious and error (a document that could
/// not be analysed at all); a report that cannot be read, or that does not
/// agree with the exit status, makes the file suspicious.
FileOutcome classify_run(const std::string& path, const WorkerResult& result, int timeout_seconds);

/// The outcome when the worker could not be started at all.
FileOutcome launch_failure(const std::string& path, const std::string& message);

/// "čistý", "podezřelý", "chyba".
const char* verdict_word(Verdict verdict);
/// "clean", "suspicious", "error".
const char* verdict_id(Verdict verdict);

}  // namespace lumivex::scan
