/*
 * Builds the page text a reader actually sees by dropping the spans that recorded findings hide.
 * HiddenSpanCollector keeps the findings of each page as they are recorded, notes pages that
 * failed to load, and marks earlier findings visible when a later notice's shown_rects name their
 * boxes. visible_document_text reopens the PDF, extracts each examined page again, and asks
 * visible_page_text to keep only the spans that no finding hides. Every record must reach the
 * collector before the text is built, since page_findings is read at that point.
 */
#include "trevalo_pdf/visible_text.h"

#include <algorithm>
#include <array>

#include "trevalo_pdf/errors.h"
#include "trevalo_pdf/mupdf/document.h"
#include "trevalo_pdf/mupdf/display_list.h"
#include "trevalo_pdf/mupdf/text_extraction.h"
#include "trevalo_pdf/text_util.h"
#include "trevalo_pdf/unicode_tags.h"
#include "trevalo_pdf/visibility_checks.h"

namespace lumivex {

namespace {

/// How far apart two edges may lie and still count as the same, in points.
constexpr double EDGE_TOLERANCE = 0.5;
/// The share of a span's box a finding's rectangle must cover.
constexpr double COVERED_SHARE = 0.5;

/// Kinds whose text is not part of the page content or that name no text.
constexpr std::array<std::string_view, 4> KINDS_HIDING_NOTHING = {"annotation_text", "form_value",
                                                                  "page_load_failed", "low_alpha"};

/// `text` without any white space.
std::string squeezed(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const Utf8Char ch = decode_utf8_at(text, pos);
        // At least one byte is skipped per step, so a decode reporting length 0 cannot stall the
        // loop.
        const std::size_t length = std::max<std::size_t>(ch.length, 1);
        if (!is_white_space(ch.cp)) out.append(text.substr(pos, length));
        pos += length;
    }
    return out;
}

// The tolerance lets a box poke out slightly: an inner x0 of 9.6 still lies within an outer x0 of
// 10.
bool within(const Rect& inner, const Rect& outer) {
    return inner.x0 >= outer.x0 - EDGE_TOLERANCE && inner.y0 >= outer.y0 - EDGE_TOLERANCE &&
           inner.x1 <= outer.x1 + EDGE_TOLERANCE && inner.y1 <= outer.y1 + EDGE_TOLERANCE;
}

bool covers(const Rect& finding_rect, const Rect& span_box) {
    // A non-finite box cannot be measured, so it matches only an identical box.
    if (!finding_rect.is_finite() || !span_box.is_finite()) return finding_rect == span_box;
    if (within(span_box, finding_rect)) return true;
    const double area = span_box.area();
    // A 10 by 10 span (area 100) is covered once the overlap reaches 50.
    return area > 0 && finding_rect.overlap(span_box).area() >= COVERED_SHARE * area;
}

}  // namespace

bool finding_hides_span(const Finding& finding, const Span& span) {
    // Only true findings hide text; notices, findings the rendering showed and kinds naming no
    // page text never do.
    if (finding.record_class != RecordClass::finding) return false;
    if (finding.visible_on_page.value_or(false)) return false;
    if (std::find(KINDS_HIDING_NOTHING.begin(), KINDS_HIDING_NOTHING.end(), finding.kind) !=
        KINDS_HIDING_NOTHING.end()) {
        return false;
    }
    const std::string span_text = squeezed(span.text);
    const std::string finding_text = squeezed(finding.text);
    if (finding.rect) {
        if (!covers(*finding.rect, span.bbox)) return false;
        // Whitespace is ignored on both sides. A finding with a box but no text hides every span
        // it covers.
        return finding_text.empty() || finding_text.find(span_text) != std::string::npos;
    }
    // Without a box, the match rests on text alone, so an empty span is never hidden.
    return !span_text.empty() && finding_text.find(span_text) != std::string::npos;
}

void HiddenSpanCollector::early_error(std::string_view message) { early_error_ = std::string(message); }

void HiddenSpanCollector::document_started(std::string_view) {}

void HiddenSpanCollector::page_started(int page_num) { started_pages_.insert(page_num); }

void HiddenSpanCollector::record(const Finding& finding) {
    // Notices are handled before the class check below returns early for them; only findings
    // recorded earlier on the same page can be marked.
    if (!finding.shown_rects.empty()) {
        // The rendering shows these findings' text after all: it is kept.
        for (Finding& earlier : findings_[finding.page]) {
            // Only findings with a box and a kind the rendering can contradict are compared, by
            // exact box equality.
            if (!earlier.rect || !rendering_can_contradict(earlier.kind)) continue;
            const bool shown = std::find(finding.shown_rects.begin(), finding.shown_rects.end(), *earlier.rect) !=
                               finding.shown_rects.end();
            if (shown) earlier.visible_on_page = true;
        }
    }
    if (finding.record_class != RecordClass::finding) return;
    found_ = true;
    if (finding.kind == "page_load_failed") failed_pages_[finding.page] = true;
    findings_[finding.page].push_back(finding);
}

// found_ stays true once any finding was recorded.
void HiddenSpanCollector::document_finished(bool found) { found_ = found_ || found; }

const std::vector<Finding>& HiddenSpanCollector::page_findings(int page_num) const {
    // The static empty vector keeps the returned reference valid for pages with no findings.
    static const std::vector<Finding> NONE;
    const auto it = findings_.find(page_num);
    return it == findings_.end() ? NONE : it->second;
}

bool HiddenSpanCollector::page_failed(int page_num) const { return failed_pages_.count(page_num) > 0; }

std::string visible_page_text(const std::vector<TextBlock>& blocks, const std::vector<Finding>& page_findings) {
    std::string text;
    for (const TextBlock& block : blocks) {
        if (block.type != 0) continue;
        bool block_written = false;
        for (const TextLine& line : block.lines) {
            bool line_written = false;
            for (const Span& span : line.spans) {
                const bool hidden = std::any_of(page_findings.begin(), page_findings.end(),
                                                [&](const Finding& f) { return finding_hides_span(f, span); });
                if (hidden) continue;
                // Tag characters are never seen on the page; a span of nothing
                // else leaves nothing.
                const std::string shown = without_tag_characters(span.text);
                // A span that held only tag characters is skipped, but an empty span still counts,
                // so its line gets a newline.
                if (shown.empty() && !span.text.empty()) continue;
                text += shown;
                line_written = true;
            }
            if (line_written) text += '\n';
            block_written |= line_written;
        }
        // Each block ends with an extra newline, leaving a blank line between blocks.
        if (block_written) text += '\n';
    }
    return text;
}

std::string visible_document_text(const std::string& pdf_path, const HiddenSpanCollector& hidden) {
    const mu::Context context;
    const mu::Document doc = mu::Document::open(context, pdf_path);
    fz_context* ctx = context.get();
    std::string text;
    // Pages after the last one the analysis examined are left out entirely.
    const int page_count = std::min(doc.count_pages(), hidden.last_page_looked_at());
    for (int index = 0; index < page_count; ++index) {
        const int page_num = index + 1;
        // A form feed precedes every page after the first, including skipped ones, so the page
        // count is preserved.
        if (index > 0) text += '\f';
        if (hidden.page_failed(page_num) || !hidden.page_looked_at(page_num)) continue;
        // The page is read exactly as the analysis read it, so the spans are
        // the ones its findings name.
        try {
            // A load or extraction error drops only the text of this page; the form feed is
            // already written.
            const mu::Page page = doc.load_page(index);
            const fz_rect page_box = page.bound();
            const mu::DisplayList list = mu::load_display_list(ctx, page.get());
            text += visible_page_text(mu::extract_text_blocks(ctx, list.get(), page_box),
                                      hidden.page_findings(page_num));
        } catch (const PdfError&) {
            // Nothing of a page that cannot be read is known to be visible.
        }
    }
    return text;
}

}  // namespace lumivex
