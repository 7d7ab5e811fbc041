#pragma once
// Visibility checks on the extracted text of one page: text off or mostly off
// the page, text below one point, near-white text, and text lying under a
// shape. Geometry and colour only; no rendering, no painting order.
//
// Plain data in, finding records out: MuPDF is reached elsewhere
// (trevalo_pdf/mupdf/page_geometry.h turns a page into these values).

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "trevalo_pdf/findings.h"
#include "trevalo_pdf/geometry.h"

namespace lumivex {

/// A run of characters of one line sharing font, size, colour and style.
struct Span {
    std::string text;  ///< UTF-8
    Rect bbox;
    double size = 0;   ///< font size in points
    int color = 0;     ///< sRGB 0xRRGGBB
};

struct TextLine {
    std::vector<Span> spans;
};

struct TextBlock {
    int type = 0;  ///< 0 is a text block; other blocks are not checked
    std::vector<TextLine> lines;
};

/// One filled or stroked path in painting order.
struct Drawing {
    std::optional<Rect> rect;                 ///< bounding rectangle
    std::optional<std::array<double, 3>> fill;  ///< RGB 0..1; absent when only stroked
};

/// Checks every span of the text blocks against `page_box` and `drawings` and
/// hands each finding of page `page_num` to `sink` (head, one detail line, the
/// span's box and trimmed text), per span in the order position, font size,
/// light colour, covering shape (at most one covering finding: the first
/// qualifying drawing in drawing order). Spans whose trimmed text is empty or
/// begins with "Testovaci PDF" are skipped. A drawing whose rectangle is
/// absent or not finite (NaN or infinite coordinates) is skipped. Returns true
/// when it made at least one finding.
bool detect_invisible_spans(const Rect& page_box, const std::vector<TextBlock>& blocks,
                            const std::vector<Drawing>& drawings, int page_num, FindingSink& sink);

}  // namespace lumivex
