#include "trevalo_pdf/driver.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "trevalo_pdf/content_scanners.h"
#include "trevalo_pdf/document_scanners.h"
#include "trevalo_pdf/errors.h"
#include "trevalo_pdf/mupdf/document.h"
#include "trevalo_pdf/mupdf/display_list.h"
#include "trevalo_pdf/mupdf/drawings.h"
#include "trevalo_pdf/mupdf/layers.h"
#include "trevalo_pdf/mupdf/text_extraction.h"
#include "trevalo_pdf/mupdf/background_sampler.h"
#include "trevalo_pdf/mupdf/visibility_device.h"
#include "trevalo_pdf/mupdf/page_syntax.h"
#include "trevalo_pdf/number_format.h"
#include "trevalo_pdf/span_checks.h"
#include "trevalo_pdf/text_util.h"
#include "trevalo_pdf/visibility_checks.h"

namespace lumivex {

namespace {

bool file_exists(const std::string& path) {
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    return exists && !ec;
}

Finding page_finding(const char* kind, int page_num, std::string head) {
    Finding f;
    f.kind = kind;
    f.page = page_num;
    f.head = std::move(head);
    return f;
}

// Where an annotation or widget lies; a rectangle that cannot be read is
// left out and the walk goes on.
std::optional<Rect> annotation_box(const mu::Page& page, mu::AnnotationRef annot) {
    try {
        return mu::to_rect(page.annotation_rect(annot));
    } catch (const PdfError&) {
        return std::nullopt;
    }
}

// Annotation notes. A failure anywhere ends the walk for this page; what was
// reported stays.
bool report_annotation_notes(const mu::Page& page, int page_num, FindingSink& sink) {
    bool found = false;
    try {
        for (auto annot = page.first_annotation(); annot; annot = page.next_annotation(annot)) {
            const std::string contents = page.annotation_contents(annot);
            const std::string_view text = trim(contents);
            if (text.empty()) continue;
            Finding f = page_finding("annotation_text", page_num, "[!] Nalezen text v anotaci:");
            f.details.push_back("    Text: '" + std::string(text) + "'");
            f.text = text;
            f.rect = annotation_box(page, annot);
            found = true;
            sink.record(f);
        }
    } catch (const PdfError&) {
    }
    return found;
}

// Filled form fields, with the same failure rule as the annotations.
bool report_form_values(const mu::Page& page, int page_num, FindingSink& sink) {
    bool found = false;
    try {
        for (auto widget = page.first_widget(); widget; widget = page.next_widget(widget)) {
            const std::string value = page.field_value(widget);
            const std::string_view text = trim(value);
            if (text.empty()) continue;
            // Read before anything is reported, so a failure leaves no half finding.
            const std::string name = page.field_name(widget);
            Finding f = page_finding("form_value", page_num, "[!] Nalezen text ve formulářovém poli:");
            f.details.push_back("    Název pole: " + name);
            f.details.push_back("    Hodnota: '" + std::string(text) + "'");
            f.text = text;
            f.rect = annotation_box(page, widget);
            found = true;
            sink.record(f);
        }
    } catch (const PdfError&) {
    }
    return found;
}

bool report_texts(const std::vector<std::string>& texts, const char* kind, const char* heading, int page_num,
                  FindingSink& sink) {
    for (const std::string& text : texts) {
        Finding f = page_finding(kind, page_num, heading);
        f.details.push_back("    Text: '" + text + "'");
        f.text = text;
        sink.record(f);
    }
    return !texts.empty();
}

// What the span checks look at: the page is interpreted once, and its
// drawings and text are each taken from that one interpretation. Each part
// that fails is left empty. With the visibility stage the page is
// interpreted through its recording device, which passes every call on to
// the display list, and the characters' origins are kept.
struct PageContent {
    mu::DisplayList list;
    const PagePaint* paint = nullptr;  // the run's buffer, when the page was recorded
    std::vector<Drawing> drawings;
    std::vector<TextBlock> blocks;
    SpanOrigins origins;
};

PageContent read_page_content(const mu::Page& page, const fz_rect& page_box, PagePaint* paint) {
    PageContent content;
    fz_context* ctx = page.context();
    const bool extra_checks = paint != nullptr;
    if (extra_checks) {
        try {
            content.list = mu::record_page(ctx, page.get(), *paint);
            content.paint = paint;
        } catch (const PdfError&) {
        }
    }
    if (!content.list) {
        try {
            content.list = mu::load_display_list(ctx, page.get());
        } catch (const PdfError&) {
            return content;
        }
    }
    try {
        content.drawings = mu::collect_drawings(ctx, content.list.get());
    } catch (const PdfError&) {
    }
    try {
        content.blocks =
            mu::extract_text_blocks(ctx, content.list.get(), page_box, extra_checks ? &content.origins : nullptr);
    } catch (const PdfError&) {
        content.origins.clear();
    }
    return content;
}

// Passes every record on and remembers what the page's findings named, for
// the visibility stage: their texts, and the span checks' findings.
class PageLog : public FindingSink {
public:
    explicit PageLog(FindingSink& sink) : sink_(sink) {}

    void early_error(std::string_view message) override { sink_.early_error(message); }
    void document_started(std::string_view file_name) override { sink_.document_started(file_name); }
    void page_started(int page_num) override { sink_.page_started(page_num); }
    void document_finished(bool found) override { sink_.document_finished(found); }
    void checkpoint() override { sink_.checkpoint(); }
    void record(const Finding& finding) override {
        sink_.record(finding);
        if (!finding.is_finding()) return;
        texts.push_back(finding.text);
        if (finding.kind == "render_mode_3") mode3_texts.push_back(finding.text);
        if (span_checks_running && finding.rect) span_findings.push_back({finding.kind, finding.text, *finding.rect});
    }

    bool span_checks_running = false;
    std::vector<std::string> texts;
    std::vector<std::string> mode3_texts;
    std::vector<SpanFindingRef> span_findings;

private:
    FindingSink& sink_;
};

// The page's text with every layer on.
struct AllLayersText {
    std::vector<TextBlock> blocks;
    SpanOrigins origins;
};

std::optional<AllLayersText> read_all_layers_text(const mu::Document& doc, const mu::Page& page,
                                                  const fz_rect& page_box) {
    try {
        const mu::AllLayersOn all_on(doc);
        const mu::DisplayList list = mu::load_display_list(page.context(), page.get());
        AllLayersText text;
        text.blocks = mu::extract_text_blocks(page.context(), list.get(), page_box, &text.origins);
        return text;
    } catch (const PdfError&) {
        return std::nullopt;
    }
}

// The paint-order stage: findings the span checks cannot make, and notices
// where the rendering contradicts them. A page whose painting was not
// recorded gets nothing from it.
bool report_visibility(const mu::Document& doc, const mu::Page& page, int page_num, const PageContent& content,
                       const fz_rect& page_box, bool has_layers, const PageLog& log, FindingSink& sink) {
    if (!content.list || !content.paint) return false;
    std::optional<AllLayersText> all_layers;
    if (has_layers) all_layers = read_all_layers_text(doc, page, page_box);
    mu::ListBackgroundSampler sampler(page.context(), content.list.get());

    VisibilityInput input;
    input.blocks = &content.blocks;
    input.origins = &content.origins;
    input.paint = content.paint;
    input.page_box = mu::to_rect(page_box);
    input.reported_texts = &log.texts;
    input.mode3_texts = &log.mode3_texts;
    input.span_findings = &log.span_findings;
    if (all_layers) {
        input.all_layers_blocks = &all_layers->blocks;
        input.all_layers_origins = &all_layers->origins;
    }
    input.sampler = &sampler;

    bool found = false;
    for (const VisibilityRecord& r : check_visibility(input)) {
        Finding f = page_finding(r.kind.c_str(), page_num, r.head);
        f.record_class = r.notice ? RecordClass::notice : RecordClass::finding;
        f.details = r.details;
        f.text = r.text;
        f.rect = r.rect;
        f.shown_rects = r.shown_rects;
        if (!r.notice) f.visible_on_page = false;
        found |= !r.notice;
        sink.record(f);
    }
    return found;
}

// The checks of one loaded page, in report order.
bool analyze_page(const mu::Document& doc, const mu::Page& page, int page_num,
                  const std::set<int>& hidden_layers_xref, bool has_layers, PagePaint* paint_buffer,
                  FindingSink& out) {
    bool found = false;
    // The text page is laid out on the page rectangle, so it is taken first.
    const fz_rect page_box = page.bound();
    const PageContent content = read_page_content(page, page_box, paint_buffer);
    PageLog sink(out);

    found |= report_annotation_notes(page, page_num, sink);
    found |= report_form_values(page, page_num, sink);

    sink.checkpoint();  // the page's content is read once more, by its syntax
    const mu::PageSyntaxReader syntax(doc, page);
    const std::vector<AlphaSuspect> suspects = detect_low_alpha_extgstate(syntax);
    if (!suspects.empty()) {
        found = true;
        Finding f = page_finding("low_alpha", page_num,
                                 "[!] Nalezena podezřelá grafická nastavení s velmi nízkou průhledností:");
        for (const AlphaSuspect& s : suspects)
            f.details.push_back("    " + s.gs_name + ": /" + s.key + " = " + format_shortest(s.val));
        sink.record(f);
    }
    found |= report_texts(extract_hidden_layer_texts(syntax, hidden_layers_xref), "hidden_layer",
                          "[!] Nalezen skrytý text (v neviditelné vrstvě):", page_num, sink);
    found |= report_texts(extract_render_mode_3_texts(syntax), "render_mode_3",
                          "[!] Nalezen skrytý text (rendering mód 3):", page_num, sink);

    sink.span_checks_running = true;
    found |= detect_invisible_spans(mu::to_rect(page_box), content.blocks, content.drawings, page_num, sink);
    sink.span_checks_running = false;
    sink.checkpoint();  // the visibility stage may render parts of the page
    if (paint_buffer)
        found |= report_visibility(doc, page, page_num, content, page_box, has_layers, sink, out);
    return found;
}

// A page tree whose /Count claims far more pages than its kids hold has
// every index past its real pages fail, two report lines each: with a /Count
// of billions the report never ends. After a page fails, the indices before
// the next one at which the page lookup can still find something can only
// fail too; a run of more than this many is reported as one finding. Up to
// this length the lines of each page, every one with MuPDF's own message,
// take a few kilobytes and a moment, and stay as they are.
constexpr int LONGEST_FAILING_RUN_PAGE_BY_PAGE = 100;

// Where the page tree can still hold pages: walked the first time a page
// fails, and again once MuPDF has rebuilt a damaged file, since the tree
// then read may differ.
class PageTreePlaces {
public:
    PageTreePlaces(const mu::Document& doc, int page_count) : doc_(doc), page_count_(page_count) {}

    /// The first index after `index` at which a page may still load;
    /// `page_count` when there is none, `index` + 1 when the tree could not
    /// be walked.
    int next_after(int index) {
        if (!read_ || doc_.was_repaired() != read_repaired_) read();
        if (!places_) return index + 1;
        const auto next = std::upper_bound(places_->begin(), places_->end(), index);
        return next == places_->end() ? page_count_ : *next;
    }

private:
    void read() {
        // The walk reads the tree's objects and may itself make MuPDF rebuild
        // the file, which it does once at most: then the tree is read again.
        bool repaired = false;
        do {
            repaired = doc_.was_repaired();
            try {
                places_ = doc_.page_tree_places(page_count_);
            } catch (const PdfError&) {
                places_.reset();
            }
        } while (doc_.was_repaired() != repaired);
        read_ = true;
        read_repaired_ = doc_.was_repaired();
    }

    const mu::Document& doc_;
    int page_count_;
    bool read_ = false;
    bool read_repaired_ = false;
    std::optional<std::vector<int>> places_;
};

// The pages `first` to `last` (from 1), which the page tree has no page for.
Finding missing_pages_finding(int first, int last) {
    return page_finding("page_load_failed", first,
                        "[!] Upozornění: Strany " + std::to_string(first) + "–" + std::to_string(last) +
                            " se nepodařilo načíst (strom stránek dokumentu pro ně žádnou stranu neobsahuje). "
                            "Označuji dokument jako podezřelý.");
}

}  // namespace

bool analyze_pdf_the_correct_way(const std::string& pdf_path, FindingSink& sink,
                                 const AnalysisOptions& options) {
    if (!file_exists(pdf_path)) {
        sink.early_error("Chyba: Soubor '" + pdf_path + "' neexistuje.");
        return true;
    }

    const mu::Context context;
    std::optional<mu::Document> opened;
    try {
        opened.emplace(mu::Document::open(context, pdf_path));
    } catch (const PdfError& e) {
        sink.early_error(std::string("Chyba při otevírání PDF: ") + e.what());
        return true;
    }
    const mu::Document& doc = *opened;

    sink.document_started(path_file_name(pdf_path));
    // Behind a password nothing can be read: every check would pass unseen.
    if (doc.needs_password()) {
        Finding protected_document;
        protected_document.kind = "password_protected";
        protected_document.head =
            "[!] Dokument je chráněn heslem a jeho obsah nelze zkontrolovat. Označuji dokument jako podezřelý.";
        sink.record(protected_document);
        sink.document_finished(true);
        return true;
    }
    detect_pdf_actions(doc, sink);
    bool hidden_text_found = false;
    analyze_metadata_and_embedded(doc, sink);

    const std::set<int> hidden_layers_xref = doc.off_optional_content_groups();
    if (!hidden_layers_xref.empty()) {
        Finding notice;
        notice.record_class = RecordClass::notice;
        notice.kind = "hidden_layers";
        notice.gap_before = true;
        notice.head = "INFO: V dokumentu byly nalezeny neviditelné vrstvy.";
        sink.record(notice);
    }

    // Text in layers MuPDF switches off never reaches the page: with layers,
    // the visibility stage runs each page a second time with all of them on.
    bool has_layers = false;
    if (options.extra_checks) {
        try {
            has_layers = mu::count_layers(doc) > 0;
        } catch (const PdfError&) {
        }
    }

    // What the recording device makes of each page; its storage serves every page.
    PagePaint paint_buffer;

    const int page_count = doc.count_pages();
    PageTreePlaces tree_places(doc, page_count);
    for (int index = 0; index < page_count; ++index) {
        const int page_num = index + 1;
        sink.page_started(page_num);
        std::optional<mu::Page> page;
        try {
            page.emplace(doc.load_page(index));
        } catch (const PdfError& e) {
            hidden_text_found = true;
            sink.record(page_finding("page_load_failed", page_num,
                                     "[!] Upozornění: Stranu " + std::to_string(page_num) +
                                         " se nepodařilo načíst (" + e.what() +
                                         "). Označuji dokument jako podezřelý."));
            // Indices index + 1 .. next - 1 can only fail: one finding for
            // all of them, and the loop goes on at `next`.
            if (page_count - page_num > LONGEST_FAILING_RUN_PAGE_BY_PAGE) {
                const int next = tree_places.next_after(index);
                if (next - page_num > LONGEST_FAILING_RUN_PAGE_BY_PAGE) {
                    sink.record(missing_pages_finding(page_num + 1, next));
                    index = next - 1;
                }
            }
            continue;
        }
        hidden_text_found |= analyze_page(doc, *page, page_num, hidden_layers_xref, has_layers,
                                          options.extra_checks ? &paint_buffer : nullptr, sink);
    }

    sink.document_finished(hidden_text_found);
    return hidden_text_found;
}

}  // namespace lumivex
