#pragma once
// Visibility checks on the extracted text of one page: text off or mostly off
// the page, text below one point, near-white text, and text lying under a
// shape. Geometry and colour only; no rendering, no painting order.
//
// Plain data in, report lines out: MuPDF is reached elsewhere
// (trevalo_pdf/mupdf/text_extraction.h and drawings.h turn a page into
// these values).

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "trevalo_pdf/report.h"

namespace lumivex {

/// An axis-aligned rectangle in page coordinates (points, x to the right,
/// y downwards). A rectangle with x0 >= x1 or y0 >= y1 is empty.
struct Rect {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;

    /// max(x1 - x0, 0) and max(y1 - y0, 0).
    double width() const;
    double height() const;
    /// width x height; 0 for an empty rectangle.
    double area() const;
    /// The common part (max of the lower corners, min of the upper ones). Its
    /// area is 0 when the two only touch, do not meet, or either is empty.
    Rect overlap(const Rect& other) const;
    /// True when the overlap has an area greater than 0.
    bool intersects(const Rect& other) const;
    /// True when all four coordinates are finite numbers.
    bool is_finite() const;

    friend bool operator==(const Rect&, const Rect&) = default;
};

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
/// writes a finding head ("[!] ...") and one detail line per finding to
/// `report`, per span in the order position, font size, light colour,
/// covering shape (at most one covering finding: the first qualifying
/// drawing in drawing order). Spans whose trimmed text is empty or begins
/// with "Testovaci PDF" are skipped. A drawing whose rectangle is absent or
/// not finite (NaN or infinite coordinates) is skipped. Returns true when it
/// wrote at least one finding.
bool detect_invisible_spans(const Rect& page_box, const std::vector<TextBlock>& blocks,
                            const std::vector<Drawing>& drawings, Report& report);

}  // namespace lumivex
