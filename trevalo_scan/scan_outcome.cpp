/*
 * Turns one worker run into a FileOutcome, and maps each verdict to a display word and an
 * identifier. classify_run trusts the launcher's status first. It then parses the worker's stdout
 * as JSON and accepts the report's verdict only when it agrees with the exit code: 0 must go with
 * clean, and 1 with suspicious or error. The private helpers read the verdict, count list entries
 * and pick the first error message. launch_failure covers a worker that never started.
 */
#include "trevalo_scan/scan_outcome.h"

namespace lumivex::scan {

namespace {

constexpr const char* UNREADABLE_REPORT = "[!] Worker nevydal čitelnou zprávu ve formátu JSON.";

// Any value that is not one of the three known strings gives nullopt, which classify_run treats as
// an unreadable report.
std::optional<Verdict> parse_verdict(const nlohmann::json& verdict) {
    if (!verdict.is_string()) return std::nullopt;
    const auto& id = verdict.get_ref<const std::string&>();
    if (id == "clean") return Verdict::clean;
    if (id == "suspicious") return Verdict::suspicious;
    if (id == "error") return Verdict::error;
    return std::nullopt;
}

/// The entries of list `key`, those the report left out included.
std::optional<int> count_of(const nlohmann::json& report, const char* key) {
    const auto it = report.find(key);
    if (it == report.end() || !it->is_array()) return std::nullopt;
    // The optional "omitted" object holds, per list, how many entries the worker left out; a
    // non-integer count adds nothing. Example: three entries in "findings" plus omitted.findings
    // of 7 gives 10.
    const nlohmann::json omitted = report.value("omitted", nlohmann::json::object()).value(key, nlohmann::json(0));
    return static_cast<int>(it->size()) + (omitted.is_number_integer() ? omitted.get<int>() : 0);
}

std::string first_error(const nlohmann::json& report) {
    const auto it = report.find("errors");
    if (it == report.end() || !it->is_array() || it->empty()) return {};
    // Only the first entry's message is used; a missing or non-string message gives an empty
    // reason.
    const auto& message = (*it)[0].value("message", nlohmann::json());
    return message.is_string() ? message.get<std::string>() : std::string();
}

}  // namespace

FileOutcome classify_run(const std::string& path, const WorkerResult& result, int timeout_seconds) {
    FileOutcome outcome;
    outcome.path = path;
    outcome.exit_code = result.exit_code;
    outcome.timed_out = result.timed_out;
    // Starting from suspicious means every early return below reports the file as suspicious.
    outcome.verdict = Verdict::suspicious;

    // The launcher's own verdict comes first: only a worker that ended by
    // itself with 0 or 1 has a report worth reading.
    if (result.timed_out || !result.exit_code || (*result.exit_code != 0 && *result.exit_code != 1)) {
        outcome.reason = worker_verdict_line(result, timeout_seconds);
        return outcome;
    }

    // With exceptions disabled, malformed stdout yields a discarded value instead of throwing, so
    // the is_object check rejects it.
    nlohmann::json report = nlohmann::json::parse(result.stdout, nullptr, /*allow_exceptions=*/false);
    const std::optional<Verdict> verdict = report.is_object() ? parse_verdict(report["verdict"]) : std::nullopt;
    // Example: exit code 1 with verdict "clean" fails this test, so the file stays suspicious with
    // the unreadable-report reason.
    if (!verdict || (*result.exit_code == 0) != (*verdict == Verdict::clean)) {
        outcome.reason = UNREADABLE_REPORT;
        if (*result.exit_code != 0) outcome.reason += " " + worker_verdict_line(result, timeout_seconds);
        // A report with a readable verdict is still kept, so the JSON output shows what the worker
        // claimed even when it disagrees with the exit code.
        if (verdict) outcome.report = std::move(report);
        return outcome;
    }
    outcome.verdict = *verdict;
    outcome.findings = count_of(report, "findings");
    outcome.notices = count_of(report, "notices");
    // The reason stays empty unless the report's "errors" list has a message.
    outcome.reason = first_error(report);
    outcome.report = std::move(report);
    return outcome;
}

FileOutcome launch_failure(const std::string& path, const std::string& message) {
    FileOutcome outcome;
    outcome.path = path;
    outcome.verdict = Verdict::error;
    outcome.reason = "Doslo k chybe pri spousteni worker procesu: " + message;
    return outcome;
}

const char* verdict_word(Verdict verdict) {
    switch (verdict) {
        case Verdict::clean: return "čistý";
        case Verdict::suspicious: return "podezřelý";
        case Verdict::error: return "chyba";
    }
    // Reached only for a value outside the three enumerators.
    return "podezřelý";
}

const char* verdict_id(Verdict verdict) {
    switch (verdict) {
        case Verdict::clean: return "clean";
        case Verdict::suspicious: return "suspicious";
        case Verdict::error: return "error";
    }
    return "suspicious";
}

}  // namespace lumivex::scan
