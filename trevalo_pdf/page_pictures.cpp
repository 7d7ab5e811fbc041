/*
 * Renders the marked pages of a document to PNG pictures and writes an index of every mark beside
 * them. write_page_pictures groups the marks by page and opens the document once. It hands each
 * page to render_marked_page, which frames, renders, outlines and saves the page and records each
 * mark's pixel place in a shared map. The index is built afterwards from all marks, taking a place
 * only where that map has one. Pictures and index are both written under a ".part" name and
 * renamed.
 */
#include "trevalo_pdf/page_pictures.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

#include "trevalo_pdf/errors.h"
#include "trevalo_pdf/mupdf/context.h"
#include "trevalo_pdf/mupdf/document.h"
#include "trevalo_pdf/mupdf/display_list.h"
#include "trevalo_pdf/mupdf/page_render.h"
#include "trevalo_pdf/picture_marks.h"

namespace lumivex {

namespace {

using nlohmann::json;

json rect_json(const Rect& r) { return json::array({r.x0, r.y0, r.x1, r.y1}); }

fz_rect to_fz(const Rect& r) {
    return fz_make_rect(static_cast<float>(r.x0), static_cast<float>(r.y0), static_cast<float>(r.x1),
                        static_cast<float>(r.y1));
}

// Saves under a passing name first, so that a picture in the folder is
// always whole.
void save_picture(fz_context* ctx, const mu::Pixmap& pixmap, const std::filesystem::path& path) {
    std::filesystem::path part = path;
    part += ".part";
    mu::save_png(ctx, pixmap, part.string());
    std::error_code error;
    std::filesystem::rename(part, path, error);
    // A failed rename becomes a PdfError, which the caller counts as a failed page.
    if (error) throw PdfError(error.message());
}

// One page's picture; returns its entry for the index and fills `places`.
json render_marked_page(const mu::Document& doc, int page_num, const std::vector<const PictureMark*>& marks,
                        const std::filesystem::path& dir, std::map<int, Rect>& places) {
    // Marks count pages from 1; load_page takes a zero-based index.
    const mu::Page page = doc.load_page(page_num - 1);
    const Rect page_box = mu::to_rect(page.bound());
    std::vector<Rect> rects;
    for (const PictureMark* mark : marks) rects.push_back(mark->rect);
    const PictureFrame frame = picture_frame(page_box, rects);

    mu::RenderRequest request;
    request.area = to_fz(frame.area);
    request.scale = static_cast<float>(frame.scale);
    request.width = frame.width;
    request.height = frame.height;
    request.paper = to_fz(page_box);
    request.margin_grey = MARGIN_GREY;
    const mu::Pixmap pixmap = mu::render_page(doc.ctx(), page.get(), request);

    // The view writes straight into the pixmap's samples, so the marks are drawn before the save
    // below and the pixmap must outlive the view.
    const PixelView pixels{pixmap.samples(), pixmap.width(), pixmap.height(), pixmap.stride(), pixmap.components()};
    // Places are gathered apart and merged only after the save succeeds, so a page whose picture
    // was not written leaves no place in the index.
    std::map<int, Rect> page_places;
    for (const PictureMark* mark : marks) {
        const Rect place = mark_place(frame, mark->rect);
        draw_mark(pixels, place, mark->number, mark->notice ? MARK_NOTICE : MARK_FINDING);
        page_places[mark->number] = place;
    }
    const std::string file_name = "page-" + std::to_string(page_num) + ".png";
    save_picture(doc.ctx(), pixmap, dir / file_name);
    places.merge(page_places);
    return json{{"file", file_name},
                {"area", rect_json(frame.area)},
                {"scale", frame.scale},
                {"width", frame.width},
                {"height", frame.height}};
}

// The first INDEX_TEXT_BYTES bytes of `text`, not cutting a UTF-8 sequence.
std::string index_text(const std::string& text) {
    if (text.size() <= INDEX_TEXT_BYTES) return text;
    std::size_t end = INDEX_TEXT_BYTES;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end) + "\u2026";
}

bool write_index(const json& index, const std::filesystem::path& dir, std::ostream& diagnostics) {
    const std::filesystem::path path = dir / "findings.json";
    std::filesystem::path part = path;
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        // A document text that is not valid UTF-8 gets replacement
        // characters rather than costing the whole index.
        out << index.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
        // Closing flushes the stream, so a failure during that flush is caught by the check below.
        out.close();
        if (!out) {
            diagnostics << "Seznam nálezů k obrázkům nelze uložit: " << part.string() << std::endl;
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(part, path, error);
    if (error) {
        diagnostics << "Seznam nálezů k obrázkům nelze uložit: " << error.message() << std::endl;
        return false;
    }
    return true;
}

}  // namespace

PicturesOutcome write_page_pictures(const std::string& pdf_path, const std::vector<PictureMark>& marks,
                                    const std::filesystem::path& dir,
                                    std::chrono::steady_clock::time_point deadline, std::ostream& diagnostics) {
    PicturesOutcome outcome;
    // With no marks, neither pictures nor findings.json are written, and index_written stays
    // false.
    if (marks.empty()) return outcome;

    std::map<int, std::vector<const PictureMark*>> by_page;
    // std::map orders the pages, so they are rendered in ascending order; the pointers refer into
    // `marks`, which outlives the loop.
    for (const PictureMark& mark : marks) by_page[mark.page].push_back(&mark);

    json pages = json::object();
    std::map<int, Rect> places;
    try {
        const mu::Context context;
        mu::silence_warnings(context.get());
        const mu::Document doc = mu::Document::open(context, pdf_path);
        for (const auto& [page_num, page_marks] : by_page) {
            // The deadline is checked only before a page starts; once it has passed, each
            // remaining page is counted as skipped instead of the loop ending.
            if (std::chrono::steady_clock::now() >= deadline) {
                ++outcome.pages_skipped;
                continue;
            }
            try {
                pages[std::to_string(page_num)] = render_marked_page(doc, page_num, page_marks, dir, places);
                ++outcome.pages_written;
            } catch (const PdfError& error) {
                ++outcome.pages_failed;
                diagnostics << "Obrázek strany " << page_num << " nelze vytvořit: " << error.what() << std::endl;
            }
        }
    } catch (const PdfError& error) {
        // Every page neither written nor skipped counts as failed, including those never reached:
        // 5 pages, 2 written, a throw on the third gives 3 failed.
        outcome.pages_failed = static_cast<int>(by_page.size()) - outcome.pages_written - outcome.pages_skipped;
        diagnostics << "Obrázky stran nelze vytvořit: " << error.what() << std::endl;
    } catch (const OutOfMemory& error) {
        outcome.pages_failed = static_cast<int>(by_page.size()) - outcome.pages_written - outcome.pages_skipped;
        diagnostics << "Obrázky stran nelze dokončit, došla paměť (" << error.what() << ")." << std::endl;
    }
    if (outcome.pages_skipped > 0) {
        diagnostics << "Obrázky stran: časový limit vyčerpán, " << outcome.pages_skipped
                    << " stran(y) zůstává bez obrázku." << std::endl;
    }

    json findings = json::object();
    // Every mark is listed, including those on pages that failed or were skipped; such marks
    // simply get no "place".
    for (const PictureMark& mark : marks) {
        json entry{{"page", mark.page},
                   {"kind", mark.kind},
                   {"class", mark.notice ? "notice" : "finding"},
                   {"rect", rect_json(mark.rect)},
                   {"head", mark.head}};
        if (!mark.text.empty()) entry["text"] = index_text(mark.text);
        if (const auto place = places.find(mark.number); place != places.end())
            entry["place"] = rect_json(place->second);
        findings[std::to_string(mark.number)] = std::move(entry);
    }
    const json index{{"pages", std::move(pages)}, {"findings", std::move(findings)}};
    // The index is written even after page failures, running out of memory or an exhausted
    // deadline.
    outcome.index_written = write_index(index, dir, diagnostics);
    return outcome;
}

}  // namespace lumivex
