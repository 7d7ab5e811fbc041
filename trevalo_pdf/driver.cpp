#include "trevalo_pdf/driver.h"

#include <filesystem>
#include <optional>
#include <set>

#include "trevalo_pdf/content_scanners.h"
#include "trevalo_pdf/document_scanners.h"
#include "trevalo_pdf/errors.h"
#include "trevalo_pdf/mupdf/document.h"
#include "trevalo_pdf/mupdf/page_geometry.h"
#include "trevalo_pdf/mupdf/page_syntax.h"
#include "trevalo_pdf/number_format.h"
#include "trevalo_pdf/span_checks.h"
#include "trevalo_pdf/text_util.h"

namespace lumivex {

namespace {

bool file_exists(const std::string& path) {
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    return exists && !ec;
}

// Annotation notes. A failure anywhere ends the walk for this page; what was
// written stays.
bool report_annotation_notes(const mu::Page& page, Report& report) {
    bool found = false;
    try {
        for (auto annot = page.first_annotation(); annot; annot = page.next_annotation(annot)) {
            const std::string contents = page.annotation_contents(annot);
            const std::string_view text = trim(contents);
            if (text.empty()) continue;
            found = true;
            report.line("[!] Nalezen text v anotaci:");
            report.line("    Text: '" + std::string(text) + "'");
        }
    } catch (const PdfError&) {
    }
    return found;
}

// Filled form fields, with the same failure rule as the annotations.
bool report_form_values(const mu::Page& page, Report& report) {
    bool found = false;
    try {
        for (auto widget = page.first_widget(); widget; widget = page.next_widget(widget)) {
            const std::string value = page.field_value(widget);
            const std::string_view text = trim(value);
            if (text.empty()) continue;
            // Read before anything is written, so a failure leaves no half finding.
            const std::string name = page.field_name(widget);
            found = true;
            report.line("[!] Nalezen text ve formulářovém poli:");
            report.line("    Název pole: " + name);
            report.line("    Hodnota: '" + std::string(text) + "'");
        }
    } catch (const PdfError&) {
    }
    return found;
}

bool report_texts(const std::vector<std::string>& texts, const char* heading, Report& report) {
    for (const std::string& text : texts) {
        report.line(heading);
        report.line("    Text: '" + text + "'");
    }
    return !texts.empty();
}

// What the span checks look at: the page is interpreted once, and its
// drawings and text are each taken from that one interpretation. Each part
// that fails is left empty.
struct PageContent {
    std::vector<Drawing> drawings;
    std::vector<TextBlock> blocks;
};

PageContent read_page_content(const mu::Page& page, const fz_rect& page_box) {
    PageContent content;
    fz_context* ctx = page.context();
    std::optional<mu::DisplayList> list;
    try {
        list.emplace(mu::load_display_list(ctx, page.get()));
    } catch (const PdfError&) {
        return content;
    }
    try {
        content.drawings = mu::collect_drawings(ctx, list->get());
    } catch (const PdfError&) {
    }
    try {
        content.blocks = mu::extract_text_blocks(ctx, list->get(), page_box);
    } catch (const PdfError&) {
    }
    return content;
}

// The checks of one loaded page, in report order.
bool analyze_page(const mu::Document& doc, const mu::Page& page, const std::set<int>& hidden_layers_xref,
                  Report& report) {
    bool found = false;
    // The text page is laid out on the page rectangle, so it is taken first.
    const fz_rect page_box = page.bound();
    const PageContent content = read_page_content(page, page_box);

    found |= report_annotation_notes(page, report);
    found |= report_form_values(page, report);

    const mu::PageSyntaxReader syntax(doc, page);
    const std::vector<AlphaSuspect> suspects = detect_low_alpha_extgstate(syntax);
    if (!suspects.empty()) {
        found = true;
        report.line("[!] Nalezena podezřelá grafická nastavení s velmi nízkou průhledností:");
        for (const AlphaSuspect& s : suspects)
            report.line("    " + s.gs_name + ": /" + s.key + " = " + format_shortest(s.val));
    }
    found |= report_texts(extract_hidden_layer_texts(syntax, hidden_layers_xref),
                          "[!] Nalezen skrytý text (v neviditelné vrstvě):", report);
    found |= report_texts(extract_render_mode_3_texts(syntax), "[!] Nalezen skrytý text (rendering mód 3):", report);

    found |= detect_invisible_spans(mu::to_rect(page_box), content.blocks, content.drawings, report);
    return found;
}

}  // namespace

bool analyze_pdf_the_correct_way(const std::string& pdf_path, Report& report) {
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
    // Behind a password nothing can be read: every check would pass unseen.
    if (doc.needs_password()) {
        report.line("[!] Dokument je chráněn heslem a jeho obsah nelze zkontrolovat. Označuji dokument jako podezřelý.");
        report.line("\n--------------------");
        return true;
    }
    detect_pdf_actions(doc, report);
    bool hidden_text_found = false;
    analyze_metadata_and_embedded(doc, report);

    const std::set<int> hidden_layers_xref = doc.off_optional_content_groups();
    if (!hidden_layers_xref.empty()) report.line("\nINFO: V dokumentu byly nalezeny neviditelné vrstvy.");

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
        hidden_text_found |= analyze_page(doc, *page, hidden_layers_xref, report);
    }

    report.line("\n--------------------");
    if (!hidden_text_found) report.line("V dokumentu nebyl nalezen žádný skrytý nebo podezřelý text.");
    return hidden_text_found;
}

}  // namespace lumivex
