#pragma once
// What the span checks need from a page: its text as spans and its vector
// drawings. The page is interpreted once into a display list, which is then
// replayed into the text device and into the drawing collector.
//
// Everything is in display coordinates (the page run with the identity
// matrix), the coordinates of fz_bound_page.

#include <vector>

#include "trevalo_pdf/mupdf/mupdf.h"
#include "trevalo_pdf/span_checks.h"

namespace lumivex::mu {

/// Owns a fz_display_list.
class DisplayList {
public:
    DisplayList(fz_context* ctx, fz_display_list* list) noexcept : ctx_(ctx), list_(list) {}
    DisplayList(DisplayList&& other) noexcept : ctx_(other.ctx_), list_(other.list_) { other.list_ = nullptr; }
    DisplayList& operator=(DisplayList&&) = delete;
    DisplayList(const DisplayList&) = delete;
    ~DisplayList();

    fz_display_list* get() const { return list_; }

private:
    fz_context* ctx_;
    fz_display_list* list_;
};

/// Interprets the page (contents, annotations and widgets) into a display
/// list. Throws PdfError or OutOfMemory.
DisplayList load_display_list(fz_context* ctx, fz_page* page);

/// The structured text of the list, extracted with ligatures and white space
/// preserved and dehyphenation, without clipping to the page: characters off
/// the page are kept, and so are spans whose box has no area. `page_box` is
/// the text page's media box. Throws PdfError or OutOfMemory.
std::vector<TextBlock> extract_text_blocks(fz_context* ctx, fz_display_list* list, const fz_rect& page_box);

/// Every filled or stroked path of the list in painting order, with its
/// bounding rectangle (the path's points, without line width) and its fill
/// colour as RGB 0..1 (absent for a stroke). A fill directly followed by a
/// stroke of the same path, or the other way round, gives one drawing with
/// the fill colour. Paths that only move give nothing. Throws PdfError or
/// OutOfMemory.
std::vector<Drawing> collect_drawings(fz_context* ctx, fz_display_list* list);

/// The same rectangle in doubles.
Rect to_rect(const fz_rect& r);

}  // namespace lumivex::mu
