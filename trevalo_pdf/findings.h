#pragma once
// What the checks find, as records. A check hands each finding or notice to
// a sink as soon as it is made; writers (the Czech text report, JSON, page
// pictures) turn the same records into their output. The record's `kind` is
// the stable identifier that tests and pipelines match on.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trevalo_pdf/geometry.h"

namespace lumivex {

/// Findings make the document suspicious; notices never do.
enum class RecordClass { finding, notice };

/// One finding or notice with its evidence.
struct Finding {
    RecordClass record_class = RecordClass::finding;
    /// Stable English identifier of the mechanism ("covered", "tiny_font", …).
    std::string kind;
    /// Page number counted from 1; 0 for the document as a whole.
    int page = 0;
    /// The text report leaves an empty line before the head.
    bool gap_before = false;
    /// The Czech head line ("[!] …" or "INFO: …"). Empty for a record that
    /// only continues the details of the record before it.
    std::string head;
    /// The Czech detail lines, indented exactly as the text report writes them.
    std::vector<std::string> details;
    /// The document text the record is about, where there is one.
    std::string text;
    /// Where it is, in page coordinates, where that is known.
    std::optional<Rect> rect;
    /// Whether the rendered page shows the text, where a check judged that.
    std::optional<bool> visible_on_page;
    /// For a notice that earlier findings of its page are plainly visible on
    /// the rendered page: the boxes of those findings.
    std::vector<Rect> shown_rects;

    bool is_finding() const { return record_class == RecordClass::finding; }
};

/// Receives the records of one analysis in report order.
class FindingSink {
public:
    virtual ~FindingSink() = default;
    /// The run ends before the document could be read (missing file, not a
    /// PDF): `message` is all the run has to say.
    virtual void early_error(std::string_view message) = 0;
    /// The document was opened; `file_name` is the last component of its path.
    virtual void document_started(std::string_view file_name) = 0;
    /// The checks of page `page_num` (from 1) begin.
    virtual void page_started(int page_num) = 0;
    /// A finding or notice, handed over as soon as it is made.
    virtual void record(const Finding& finding) = 0;
    /// Every page was looked at; `found` tells whether any finding was made.
    virtual void document_finished(bool found) = 0;
    /// Long work follows (reading a page, rendering it): what was handed over
    /// so far should reach its reader now, in case the run never returns.
    virtual void checkpoint() {}
};

/// Hands every call on to several sinks, in order.
class SinkTee : public FindingSink {
public:
    explicit SinkTee(std::vector<FindingSink*> sinks) : sinks_(std::move(sinks)) {}
    void early_error(std::string_view message) override;
    void document_started(std::string_view file_name) override;
    void page_started(int page_num) override;
    void record(const Finding& finding) override;
    void document_finished(bool found) override;
    void checkpoint() override;

private:
    std::vector<FindingSink*> sinks_;
};

}  // namespace lumivex
