#include "trevalo_pdf/driver.h"

#include <filesystem>
#include <optional>
#include <set>

#include "trevalo_pdf/content_scanners.h"
#include "trevalo_pdf/document_scanners.h"
#include "trevalo_pdf/errors.h"
#include "trevalo_pdf/mupdf/document.h"
#include "trevalo_pdf/mupdf/display_list.h"
#include "trevalo_pdf/mupdf/drawings.h"
#include "trevalo_pdf/mupdf/layers.h"
#include "trevalo_pdf/mupdf/text_extraction.h"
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

// Annotation notes. A failure anywhere ends the walk for this page; what was
// written stays.
bool report_annotation_notes(const mu::Page& page, Report& report, std::vector<std::string>& texts) {
    bool found = false;
    try {
        for (auto annot = page.first_annotation(); annot; annot = page.next_annotation(annot)) {
            const std::string contents = page.annotation_contents(annot);
            const std::string_view text = trim(contents);
            if (text.empty()) continue;
            found = true;
            texts.emplace_back(text);
            report.line("[!] Nalezen text v anotaci:");
            report.line("    Text: '" + std::string(text) + "'");
        }
    } catch (const PdfError&) {
    }
    return found;
}

// Filled form fields, with the same failure rule as the annotations.
bool report_form_values(const mu::Page& page, Report& report, std::vector<std::string>& texts) {
    bool found = false;
    try {
        for (auto widget = page.first_widget(); widget; widget = page.next_widget(widget)) {
            const std::string value = page.field_value(widget);
            const std::string_view text = trim(value);
            if (text.empty()) continue;
            // Read before anything is written, so a failure leaves no half finding.
            const std::string name = page.field_name(widget);
            found = true;
            texts.emplace_back(text);
            report.line("[!] Nalezen text ve formulářovém poli:");
            report.line("    Název pole: " + name);
            report.line("    Hodnota: '" + std::string(text) + "'");
        }
    } catch (const PdfError&) {
    }
    return found;
}

bool report_texts(const std::vector<std::string>& texts, const char* heading, Report& report,
                  std::vector<std::string>& written) {
    for (const std::string& text : texts) {
        written.push_back(text);
        report.line(heading);
        report.line("    Text: '" + text + "'");
    }
    return !texts.empty();
}

// What the span checks look at: the page is interpreted once, and its
// drawings and text are each taken from that one interpretation. Each part
// that fails is left empty.
// With the visibility stage, the page is interpreted through its recording
// device, which passes every call on to the display list; the stage also
// needs the characters' origins.
struct PageContent {
    mu::DisplayList list;
    std::optional<PagePaint> paint;
    std::vector<Drawing> drawings;
    std::vector<TextBlock> blocks;
    SpanOrigins origins;
};

PageContent read_page_content(const mu::Page& page, const fz_rect& page_box, bool extra_checks) {
    PageContent content;
    fz_context* ctx = page.context();
    if (extra_checks) {
        try {
            mu::RecordedPage recorded = mu::record_page(ctx, page.get());
            content.list = std::move(recorded.list);
            content.paint = std::move(recorded.paint);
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

// What the page's earlier findings named, for the visibility stage.
struct PageLog {
    std::vector<std::string> texts;
    std::vector<SpanFindingRef> span_findings;
};

// The page's text with every layer on, when the document has layers.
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
// where the rendering contradicts them. A page whose painting cannot be
// recorded gets nothing from it.
bool report_visibility(const mu::Document& doc, const mu::Page& page, const PageContent& content,
                       const fz_rect& page_box, bool has_layers, const PageLog& log, Report& report) {
    if (!content.list || !content.paint) return false;
    fz_context* ctx = page.context();
    std::optional<AllLayersText> all_layers;
    if (has_layers) all_layers = read_all_layers_text(doc, page, page_box);
    mu::ListBackgroundSampler sampler(ctx, content.list.get());

    VisibilityInput input;
    input.blocks = &content.blocks;
    input.origins = &content.origins;
    input.paint = &*content.paint;
    input.page_box = mu::to_rect(page_box);
    input.reported_texts = &log.texts;
    input.span_findings = &log.span_findings;
    if (all_layers) {
        input.all_layers_blocks = &all_layers->blocks;
        input.all_layers_origins = &all_layers->origins;
    }
    input.sampler = &sampler;

    bool found = false;
    for (const VisibilityRecord& record : check_visibility(input)) {
        found |= !record.notice;
        report.line(record.head);
        for (const std::string& detail : record.details) report.line(detail);
    }
    return found;
}

// The checks of one loaded page, in report order.
bool analyze_page(const mu::Document& doc, const mu::Page& page, const std::set<int>& hidden_layers_xref,
                  bool has_layers, const AnalysisOptions& options, Report& report) {
    bool found = false;
    // The text page is laid out on the page rectangle, so it is taken first.
    const fz_rect page_box = page.bound();
    const PageContent content = read_page_content(page, page_box, options.extra_checks);
    PageLog log;

    found |= report_annotation_notes(page, report, log.texts);
    found |= report_form_values(page, report, log.texts);

    const mu::PageSyntaxReader syntax(doc, page);
    const std::vector<AlphaSuspect> suspects = detect_low_alpha_extgstate(syntax);
    if (!suspects.empty()) {
        found = true;
        report.line("[!] Nalezena podezřelá grafická nastavení s velmi nízkou průhledností:");
        for (const AlphaSuspect& s : suspects)
            report.line("    " + s.gs_name + ": /" + s.key + " = " + format_shortest(s.val));
    }
    found |= report_texts(extract_hidden_layer_texts(syntax, hidden_layers_xref),
                          "[!] Nalezen skrytý text (v neviditelné vrstvě):", report, log.texts);
    found |= report_texts(extract_render_mode_3_texts(syntax), "[!] Nalezen skrytý text (rendering mód 3):", report,
                          log.texts);

    found |= detect_invisible_spans(mu::to_rect(page_box), content.blocks, content.drawings, report);
    if (options.extra_checks)
        found |= report_visibility(doc, page, content, page_box, has_layers, log, report);
    return found;
}

}  // namespace

bool analyze_pdf_the_correct_way(const std::string& pdf_path, Report& report, const AnalysisOptions& options) {
    if (!file_exists(pdf_path)) {
        report.line("Chyba: Soubor '" + pdf_path + "' neexistuje.");
        return true;
    }

    const mu::Context context;
    std::optional<mu::Document> opened;
    try {
        opened.emplace(mu::Document::open(context, pdf_path));
    } catch (const PdfError& e) {
        report.line(std::string("Chyba při otevírání PDF: ") + e.what());
        return true;
    }
    const mu::Document& doc = *opened;

    report.line("--- Definitivní analýza souboru (správná metoda): " + std::string(path_file_name(pdf_path)) +
                " ---");
    detect_pdf_actions(doc, report);
    bool hidden_text_found = false;
    analyze_metadata_and_embedded(doc, report);

    const std::set<int> hidden_layers_xref = doc.off_optional_content_groups();
    if (!hidden_layers_xref.empty()) report.line("\nINFO: V dokumentu byly nalezeny neviditelné vrstvy.");

    // Layers MuPDF switches off hide text from the normal run; the
    // visibility stage runs such pages a second time with all of them on.
    bool has_layers = false;
    if (options.extra_checks) {
        try {
            has_layers = mu::count_layers(doc) > 0;
        } catch (const PdfError&) {
        }
    }

    const int page_count = doc.count_pages();
    for (int index = 0; index < page_count; ++index) {
        const int page_num = index + 1;
        report.line("\n--- Analýza strany " + std::to_string(page_num) + " ---");
        std::optional<mu::Page> page;
        try {
            page.emplace(doc.load_page(index));
        } catch (const PdfError& e) {
            hidden_text_found = true;
            report.line("[!] Upozornění: Stranu " + std::to_string(page_num) + " se nepodařilo načíst (" +
                        e.what() + "). Označuji dokument jako podezřelý.");
            continue;
        }
        hidden_text_found |= analyze_page(doc, *page, hidden_layers_xref, has_layers, options, report);
    }

    report.line("\n--------------------");
    if (!hidden_text_found) report.line("V dokumentu nebyl nalezen žádný skrytý nebo podezřelý text.");
    return hidden_text_found;
}

}  // namespace lumivex
