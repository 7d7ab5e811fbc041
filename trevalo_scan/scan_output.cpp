/*
 * Formats scan results as text. For each FileOutcome it builds either a tab-separated line or a
 * JSON Lines object, and from ScanTotals it builds a progress line and the closing summary. The
 * private helpers render counts, elapsed seconds with one decimal, and optional integers that
 * become JSON null when absent.
 */
#include "trevalo_scan/scan_output.h"

#include <charconv>

namespace lumivex::scan {

namespace {

std::string decimal(std::size_t value) { return std::to_string(value); }

/// Seconds with one decimal, independent of the locale.
std::string seconds_text(std::chrono::steady_clock::duration elapsed) {
    const double seconds = std::chrono::duration<double>(elapsed).count();
    char buffer[32];
    // std::to_chars ignores the locale, so the decimal point is always '.'. For example, 12.345
    // seconds becomes "12.3 s".
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, 1).ptr;
    return std::string(buffer, end) + " s";
}

nlohmann::json optional_int(const std::optional<int>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json();
}

}  // namespace

std::string text_line(const FileOutcome& outcome) {
    std::string line = verdict_word(outcome.verdict);
    line += '\t';
    line += outcome.path;
    line += '\t';
    // A "-" stands in for findings when no report gave a count.
    line += outcome.findings ? std::to_string(*outcome.findings) : std::string("-");
    if (!outcome.reason.empty()) {
        line += '\t';
        line += outcome.reason;
    }
    return line;
}

// An indent of -1 makes dump emit compact JSON with no line breaks, so each file is exactly one
// line.
std::string json_line(const FileOutcome& outcome) {
    // ordered_json keeps keys in insertion order, so every line lists its fields in the same
    // order.
    nlohmann::ordered_json line;
    line["path"] = outcome.path;
    line["verdict"] = verdict_id(outcome.verdict);
    line["findings"] = optional_int(outcome.findings);
    line["notices"] = optional_int(outcome.notices);
    // An empty reason is written as null rather than as an empty string.
    line["reason"] = outcome.reason.empty() ? nlohmann::json() : nlohmann::json(outcome.reason);
    line["exit_code"] = optional_int(outcome.exit_code);
    line["timed_out"] = outcome.timed_out;
    line["seconds"] = outcome.seconds;
    line["report"] = outcome.report;
    // Paths and texts from documents need not be valid UTF-8: such bytes are
    // replaced, so every line stays parseable.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string progress_text(const ScanTotals& totals, std::chrono::steady_clock::duration elapsed) {
    std::string text = "[";
    text += decimal(totals.done);
    text += '/';
    text += decimal(totals.total);
    text += "] podezřelých: ";
    text += decimal(totals.suspicious);
    text += ", chyb: ";
    text += decimal(totals.errors);
    text += ", ";
    text += seconds_text(elapsed);
    return text;
}

std::string summary_line(const ScanTotals& totals, std::chrono::steady_clock::duration elapsed,
                         const std::string& signal_name) {
    std::string line;
    // The interruption prefix appears only when a signal name was given.
    if (!signal_name.empty()) line = "Kontrola přerušena (" + signal_name + "). ";
    line += "Zkontrolováno " + decimal(totals.done) + " z " + decimal(totals.total) +
            " souborů: čistých " + decimal(totals.clean) + ", podezřelých " + decimal(totals.suspicious) +
            ", s chybou " + decimal(totals.errors);
    // Unusable paths are mentioned only when there was at least one.
    if (totals.input_problems > 0) line += ", nepoužitelných cest " + decimal(totals.input_problems);
    line += "; čas " + seconds_text(elapsed) + ".";
    return line;
}

}  // namespace lumivex::scan
