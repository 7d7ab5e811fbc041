#include "trevalo_pdf/json_report.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "trevalo_pdf/visibility_checks.h"

namespace lumivex {

namespace {

using Json = nlohmann::ordered_json;

/// Texts from documents need not be valid UTF-8; such bytes become U+FFFD
/// so that the output is always valid JSON.
std::string dump(const Json& document) { return document.dump(-1, ' ', false, Json::error_handler_t::replace); }

Json record_json(const Finding& finding) {
    Json record;
    record["kind"] = finding.kind;
    record["page"] = finding.page;
    record["head"] = finding.head;
    record["details"] = finding.details;
    if (!finding.text.empty()) record["text"] = finding.text;
    if (finding.rect && finding.rect->is_finite()) {
        record["rect"] = {{"x0", finding.rect->x0}, {"y0", finding.rect->y0}, {"x1", finding.rect->x1},
                          {"y1", finding.rect->y1}};
    }
    if (finding.visible_on_page) record["visible_on_page"] = *finding.visible_on_page;
    return record;
}

Json error_json(std::string_view kind, std::string_view message) {
    return Json{{"kind", kind}, {"message", message}};
}

}  // namespace

JsonReport::JsonReport(std::string file) : file_(std::move(file)) {
    Json fallback{{"file", file_},
                  {"verdict", "suspicious"},
                  {"pages_read", 0},
                  {"complete", false},
                  {"findings", Json::array()},
                  {"notices", Json::array()},
                  {"errors", Json::array({error_json("out_of_memory", "Zprávu nelze sestavit, došla paměť.")})},
                  {"omitted", {{"findings", 0}, {"notices", 0}, {"errors", 0}}}};
    fallback_ = dump(fallback);
}

void JsonReport::keep(Json& list, Json entry, std::size_t& omitted) {
    if (list.size() < RECORD_LIMIT) {
        list.push_back(std::move(entry));
    } else {
        ++omitted;
    }
}

void JsonReport::early_error(std::string_view message) {
    unreadable_ = true;
    keep(errors_, error_json("document_unreadable", message), omitted_errors_);
}

void JsonReport::document_started(std::string_view) {}

void JsonReport::page_started(int) { ++pages_read_; }

void JsonReport::record(const Finding& finding) {
    if (!finding.shown_rects.empty()) mark_shown(finding);
    // A record without a head (one embedded file of a listing) keeps its own
    // kind and text, so it stays a record of its own.
    if (!finding.is_finding()) {
        keep(notices_, record_json(finding), omitted_notices_);
        return;
    }
    found_ = true;
    keep(findings_, record_json(finding), omitted_findings_);
    if (finding.kind == "page_load_failed") {
        Json error = error_json("page_load_failed", finding.head);
        error["page"] = finding.page;
        keep(errors_, std::move(error), omitted_errors_);
    }
}

// The rendering shows the text of these earlier findings of the page after
// all; the findings stay, marked as visible.
void JsonReport::mark_shown(const Finding& notice) {
    // Findings come in page order: the page's own are the last ones.
    for (auto it = findings_.rbegin(); it != findings_.rend() && (*it)["page"] == notice.page; ++it) {
        Json& earlier = *it;
        if (!earlier.contains("rect")) continue;
        if (!rendering_can_contradict(earlier["kind"].get<std::string>())) continue;
        const Json& r = earlier["rect"];
        const Rect rect{r["x0"].get<double>(), r["y0"].get<double>(), r["x1"].get<double>(), r["y1"].get<double>()};
        if (std::find(notice.shown_rects.begin(), notice.shown_rects.end(), rect) != notice.shown_rects.end()) {
            earlier["visible_on_page"] = true;
        }
    }
}

void JsonReport::document_finished(bool found) {
    finished_ = true;
    found_ = found_ || found;
}

void JsonReport::analysis_failed(std::string_view message, bool out_of_memory) noexcept {
    failed_ = true;
    out_of_memory_ = out_of_memory;
    // Cut on a character boundary, so the message stays UTF-8.
    std::size_t length = std::min(message.size(), failure_message_.size());
    while (length < message.size() && length > 0 && (static_cast<unsigned char>(message[length]) & 0xC0) == 0x80) {
        --length;
    }
    std::copy_n(message.data(), length, failure_message_.data());
    failure_message_length_ = length;
}

std::string_view JsonReport::verdict() const {
    if (unreadable_) return "error";
    if (found_ || failed_ || !finished_) return "suspicious";
    return "clean";
}

Json JsonReport::build() const {
    Json document;
    document["file"] = file_;
    document["verdict"] = verdict();
    document["pages_read"] = pages_read_;
    document["complete"] = finished_ && !failed_;
    document["findings"] = findings_;
    document["notices"] = notices_;
    document["errors"] = errors_;
    if (failed_) {
        // The failure that ended the run is always listed.
        document["errors"].push_back(error_json(out_of_memory_ ? "out_of_memory" : "analysis_failed",
                                                std::string_view(failure_message_.data(), failure_message_length_)));
    }
    document["omitted"] = {{"findings", omitted_findings_}, {"notices", omitted_notices_}, {"errors", omitted_errors_}};
    return document;
}

void JsonReport::write(std::ostream& out) const {
    std::string text;
    try {
        text = dump(build());
    } catch (const std::bad_alloc&) {
        // Writing a string that exists allocates nothing.
        out << fallback_ << '\n' << std::flush;
        return;
    }
    out << text << '\n' << std::flush;
}

}  // namespace lumivex
