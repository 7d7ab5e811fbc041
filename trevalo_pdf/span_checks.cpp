/*
 * Runs the per-span visibility tests of one page. detect_invisible_spans walks every span of the
 * text blocks, and a SpanChecker built once for the page checks each one in turn. The checker
 * keeps only the drawings with finite rectangles and builds a cover index over those rectangles in
 * the same order. Keeping that filtered list lets an index result be mapped back to its drawing
 * and fill. Each test sends its own finding to the sink, so one span can produce several, and
 * found_ records whether any was sent.
 */
#include "trevalo_pdf/span_checks.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "trevalo_pdf/cover_index.h"
#include "trevalo_pdf/number_format.h"
#include "trevalo_pdf/text_util.h"

namespace lumivex {

namespace {

constexpr std::string_view EXEMPT_PREFIX = "Testovaci PDF";
constexpr double MOSTLY_OFF_PAGE_SHARE = 0.2;
constexpr double TINY_FONT_SIZE = 1.0;
constexpr int LIGHT_CHANNEL_MIN = 240;
constexpr double LIGHT_FONT_SIZE_BOUND = 20.0;
constexpr double COVER_SHARE = 0.8;
constexpr double SAME_COLOUR_DIFF = 30.0;

struct DrawingRect {
    Rect rect;
    // Points into the Drawing vector handed to usable_drawings, so that vector must outlive every
    // use of this pointer.
    const std::optional<std::array<double, 3>>* fill;
};

struct Rgb {
    int r, g, b;
};

// Splits 0xRRGGBB into its three bytes: 0x336699 gives r 51, g 102, b 153.
Rgb split_color(int color) {
    return Rgb{(color >> 16) & 255, (color >> 8) & 255, color & 255};
}

// c x 255 truncated toward zero (0.5 -> 127, 0.9 -> 229). Kept in double so
// that no fill value, however odd, makes the conversion undefined.
double fill_channel(double c) { return std::trunc(c * 255.0); }

// Sum of the per-channel gaps on the 0..255 scale. For example, text 250,250,250 over fill 1,1,1
// (255 each) gives 5+5+5 = 15, which is below SAME_COLOUR_DIFF and so counts as the same colour.
double color_difference(const Rgb& text, const std::array<double, 3>& fill) {
    return std::abs(text.r - fill_channel(fill[0])) + std::abs(text.g - fill_channel(fill[1])) +
           std::abs(text.b - fill_channel(fill[2]));
}

std::vector<DrawingRect> usable_drawings(const std::vector<Drawing>& drawings) {
    std::vector<DrawingRect> out;
    out.reserve(drawings.size());
    for (const Drawing& d : drawings) {
        // NaN or infinite coordinates do not describe a rectangle: skipped.
        if (!d.rect || !d.rect->is_finite()) continue;
        out.push_back(DrawingRect{*d.rect, &d.fill});
    }
    return out;
}

std::vector<Rect> rects_of(const std::vector<DrawingRect>& drawings) {
    std::vector<Rect> rects;
    rects.reserve(drawings.size());
    for (const DrawingRect& d : drawings) rects.push_back(d.rect);
    return rects;
}

class SpanChecker {
public:
    // covers_ is built from drawings_, not from the caller's vector. This works only because
    // drawings_ is declared before covers_. An index returned by covers_ is therefore a position
    // in drawings_.
    SpanChecker(const Rect& page_box, const std::vector<Drawing>& drawings, int page_num, FindingSink& sink)
        : page_box_(page_box),
          drawings_(usable_drawings(drawings)),
          covers_(rects_of(drawings_)),
          page_num_(page_num),
          sink_(sink) {}

    void check(const Span& span) {
        const std::string_view text = trim(span.text);
        // The prefix test runs on the trimmed text, so leading white space does not stop a span
        // from being exempt.
        if (text.empty() || text.starts_with(EXEMPT_PREFIX)) return;
        const Rect& span_rect = span.bbox;

        const double on_page = span_rect.overlap(page_box_).area();
        // A span with no area on the page at all gets off_page; only a span partly on the page
        // goes on to the share test.
        if (on_page <= 0) {
            finding(span, "off_page", "[!] Nalezen text mimo viditelnou oblast stránky:", text, text_line(text));
        } else if (on_page / span_rect.area() < MOSTLY_OFF_PAGE_SHARE) {
            finding(span, "mostly_off_page", "[!] Text je převážně mimo viditelnou oblast stránky:", text, text_line(text));
        }

        const double font_size = span.size;
        if (font_size < TINY_FONT_SIZE) {
            finding(span, "tiny_font", "[!] Nalezen skrytý text (velmi malé písmo):", text,
                    text_line(text) + " (velikost: " + format_fixed2(font_size) + ")");
        }

        const Rgb rgb = split_color(span.color);
        // Every channel must exceed 240, so 0xF5F5F5 (245 each) at 12 pt is reported. Either
        // 0xF0F0F0 (240 each) or 245 each at 20 pt is not.
        if (std::min({rgb.r, rgb.g, rgb.b}) > LIGHT_CHANNEL_MIN && font_size < LIGHT_FONT_SIZE_BOUND) {
            finding(span, "light_text", "[!] Nalezen téměř neviditelný světlý text:", text,
                    text_line(text) + " (RGB: " + std::to_string(rgb.r) + "," + std::to_string(rgb.g) +
                        "," + std::to_string(rgb.b) + "; velikost: " + format_fixed2(font_size) + ")");
        }

        // The index gives the same drawing as going through the drawings in
        // order and taking the first that covers 80 % of the span.
        if (const auto found = covers_.first_covering(span_rect, COVER_SHARE)) {
            const DrawingRect* cover = &drawings_[*found];
            // A drawing with no fill is only stroked, so the colour of the text cannot be compared
            // with it.
            if (!cover->fill->has_value()) {
                finding(span, "near_shape", "[!] Nalezen text překrytý (nebo velmi blízko) objektu:", text, text_line(text));
            } else if (color_difference(rgb, **cover->fill) < SAME_COLOUR_DIFF) {
                finding(span, "same_color", "[!] Nalezen skrytý text (shodná barva):", text, text_line(text));
            } else {
                finding(span, "covered", "[!] Nalezen skrytý text (zakrytý objektem):", text, text_line(text));
            }
        }
    }

    // Stays true once any test of any span has made a finding.
    bool found() const { return found_; }

private:
    // The detail line quotes the trimmed text, not the span's raw text.
    static std::string text_line(std::string_view text) {
        std::string line = "    Text: '";
        line += text;
        line += '\'';
        return line;
    }

    // Each finding carries exactly one detail line and the span's box. It is handed to the sink at
    // once rather than collected, so its order matches the order of the tests.
    void finding(const Span& span, const char* kind, std::string_view head, std::string_view text,
                 std::string detail) {
        Finding f;
        f.kind = kind;
        f.page = page_num_;
        f.head = head;
        f.details.push_back(std::move(detail));
        f.text = text;
        f.rect = span.bbox;
        sink_.record(f);
        found_ = true;
    }

    Rect page_box_;
    std::vector<DrawingRect> drawings_;
    CoverIndex covers_;
    int page_num_;
    FindingSink& sink_;
    bool found_ = false;
};

}  // namespace

bool detect_invisible_spans(const Rect& page_box, const std::vector<TextBlock>& blocks,
                            const std::vector<Drawing>& drawings, int page_num, FindingSink& sink) {
    SpanChecker checker(page_box, drawings, page_num, sink);
    for (const TextBlock& block : blocks) {
        // Only blocks of type 0 hold text; lines inside other blocks are never looked at.
        if (block.type != 0) continue;
        for (const TextLine& line : block.lines) {
            for (const Span& span : line.spans) checker.check(span);
        }
    }
    // The result covers the whole page; the caller cannot tell which span or test produced it.
    return checker.found();
}

}  // namespace lumivex
