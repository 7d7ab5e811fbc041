#pragma once
// The text a reader of the rendered pages actually sees: the page text in
// reading order without the spans that any check judged hidden.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "trevalo_pdf/findings.h"
#include "trevalo_pdf/span_checks.h"

namespace lumivex {

/// True when `finding` says that `span` is not seen on the rendered page.
///
/// Only findings about the page's own content take part: notices, findings
/// the rendered page shows (visible_on_page true), annotation notes and form
/// values (text kept outside the page content; what of it the page shows
/// comes from an appearance a reader sees), page failures and graphics-state
/// findings hide nothing. A finding with a rectangle hides the spans whose
/// box it covers (at least half of the box, or the whole of a box without
/// area, within half a point) and whose text it names (no text, or a text
/// that contains the span's text); a finding without a rectangle hides the
/// spans whose text its text contains. Texts are compared with all white
/// space removed; a span without any other character is hidden only by a
/// rectangle.
bool finding_hides_span(const Finding& finding, const Span& span);

/// Collects, per page, the findings that can hide page text, and what the
/// analysis told about the run.
class HiddenSpanCollector : public FindingSink {
public:
    void early_error(std::string_view message) override;
    void document_started(std::string_view file_name) override;
    void page_started(int page_num) override;
    void record(const Finding& finding) override;
    void document_finished(bool found) override;

    /// The early error's message, when the document could not be analysed.
    const std::optional<std::string>& early_error_message() const { return early_error_; }
    bool found() const { return found_; }
    /// The findings of page `page_num` (1-based); empty when none.
    const std::vector<Finding>& page_findings(int page_num) const;
    /// True when the page's analysis could not load it.
    bool page_failed(int page_num) const;
    /// True when the analysis looked at the page on its own; the pages of a
    /// long run that the page tree has nothing for were reported together.
    bool page_looked_at(int page_num) const { return started_pages_.count(page_num) > 0; }
    /// The last page the analysis looked at on its own (0 before any).
    int last_page_looked_at() const { return started_pages_.empty() ? 0 : *started_pages_.rbegin(); }

private:
    std::optional<std::string> early_error_;
    bool found_ = false;
    std::map<int, std::vector<Finding>> findings_;
    std::map<int, bool> failed_pages_;
    std::set<int> started_pages_;
};

/// The visible text of one page: per text block its lines, each the text of
/// its spans that `page_findings` leave visible; a line without any such
/// span is left out; every line ends with a line break and every block with
/// an empty line.
std::string visible_page_text(const std::vector<TextBlock>& blocks, const std::vector<Finding>& page_findings);

/// Opens `pdf_path` and writes every page's visible text, pages separated by
/// a form feed, up to the last page the analysis looked at on its own: a
/// page tree that claims billions of pages it does not hold ends with its
/// last real page, not with billions of empty ones. A page the analysis could
/// not load, or whose text cannot be read now, gives no text. Throws PdfError when the document cannot be
/// opened, OutOfMemory when memory runs out.
std::string visible_document_text(const std::string& pdf_path, const HiddenSpanCollector& hidden);

}  // namespace lumivex
