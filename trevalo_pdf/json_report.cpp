#include "trevalo_pdf/json_report.h"

#include <cmath>
#include <new>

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
                  {"errors", Json::array({error_json("out_of_memory", "Zprávu nelze sestavit, došla paměť.")})}};
    fallback_ = dump(fallback);
}

void JsonReport::early_error(std::string_view message) {
    unreadable_ = true;
    errors_.push_back(error_json("document_unreadable", message));
}

void JsonReport::document_started(std::string_view) {}

void JsonReport::page_started(int) { ++pages_read_; }

void JsonReport::record(const Finding& finding) {
    // A record without a head (one embedded file of a listing) keeps its own
    // kind and text, so it stays a record of its own.
    (finding.is_finding() ? findings_ : notices_).push_back(record_json(finding));
    if (!finding.is_finding()) return;
    found_ = true;
    if (finding.kind == "page_load_failed") {
        Json error = error_json("page_load_failed", finding.head);
        error["page"] = finding.page;
        errors_.push_back(std::move(error));
    }
}

void JsonReport::document_finished(bool found) {
    finished_ = true;
    found_ = found_ || found;
}

void JsonReport::analysis_failed(std::string_view message, bool out_of_memory) {
    failed_ = true;
    errors_.push_back(error_json(out_of_memory ? "out_of_memory" : "analysis_failed", message));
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
    return document;
}

void JsonReport::write(std::ostream& out) const {
    std::string text;
    try {
        text = dump(build());
    } catch (const std::bad_alloc&) {
        out << fallback_ << '\n' << std::flush;
        return;
    }
    out << text << '\n' << std::flush;
}

}  // namespace lumivex
