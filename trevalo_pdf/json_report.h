#pragma once
// The JSON report: the records of one run written as one JSON document when
// the run ends (its schema is resources/report.schema.json).

#include <array>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "trevalo_pdf/findings.h"

namespace lumivex {

/// Collects the records of one run; write() then prints the document.
///
/// Each list (findings, notices, errors) keeps its first RECORD_LIMIT
/// entries; the rest are only counted (under "omitted"), so a document with
/// a million unloadable pages cannot make the report itself exhaust memory.
///
/// The verdict is "error" after an early error (nothing of the document
/// could be analysed), "suspicious" after a finding or a failure that ended
/// the analysis, "clean" only for a run that finished without a finding.
class JsonReport : public FindingSink {
public:
    /// `file` is the path as given on the command line.
    explicit JsonReport(std::string file);

    void early_error(std::string_view message) override;
    void document_started(std::string_view file_name) override;
    void page_started(int page_num) override;
    void record(const Finding& finding) override;
    void document_finished(bool found) override;

    /// A failure that ended the analysis early; `out_of_memory` picks the
    /// kind "out_of_memory" over "analysis_failed". Allocates nothing (memory
    /// may be exhausted): the message is kept in a fixed buffer, cut at
    /// FAILURE_MESSAGE_BYTES.
    void analysis_failed(std::string_view message, bool out_of_memory) noexcept;

    static constexpr std::size_t FAILURE_MESSAGE_BYTES = 1024;
    static constexpr std::size_t RECORD_LIMIT = 10000;

    /// Writes the document and a line break, then flushes. When the document
    /// cannot be built (memory exhausted) it writes a smaller one prepared
    /// beforehand, verdict "suspicious" with an "out_of_memory" error.
    void write(std::ostream& out) const;

    /// "clean", "suspicious" or "error".
    std::string_view verdict() const;

private:
    nlohmann::ordered_json build() const;
    void mark_shown(const Finding& notice);
    /// Appends `entry` to `list` below RECORD_LIMIT, else counts it in `omitted`.
    static void keep(nlohmann::ordered_json& list, nlohmann::ordered_json entry, std::size_t& omitted);

    std::string file_;
    nlohmann::ordered_json findings_ = nlohmann::ordered_json::array();
    nlohmann::ordered_json notices_ = nlohmann::ordered_json::array();
    nlohmann::ordered_json errors_ = nlohmann::ordered_json::array();
    std::size_t omitted_findings_ = 0;
    std::size_t omitted_notices_ = 0;
    std::size_t omitted_errors_ = 0;
    int pages_read_ = 0;
    bool unreadable_ = false;
    bool failed_ = false;
    bool out_of_memory_ = false;
    std::array<char, FAILURE_MESSAGE_BYTES> failure_message_{};
    std::size_t failure_message_length_ = 0;
    bool finished_ = false;
    bool found_ = false;
    std::string fallback_;  // the document written when build() runs out of memory
};

}  // namespace lumivex
