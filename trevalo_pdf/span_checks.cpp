#include "trevalo_pdf/span_checks.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "trevalo_pdf/cover_index.h"
#include "trevalo_pdf/number_format.h"
#include "trevalo_pdf/text_util.h"

namespace lumivex {

double Rect::width() const { return std::max(x1 - x0, 0.0); }
double Rect::height() const { return std::max(y1 - y0, 0.0); }
double Rect::area() const { return width() * height(); }

Rect Rect::overlap(const Rect& other) const {
    return Rect{std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1),
                std::min(y1, other.y1)};
}

bool Rect::intersects(const Rect& other) const { return overlap(other).area() > 0; }

bool Rect::is_finite() const {
    return std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1);
}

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
    const std::optional<std::array<double, 3>>* fill;
};

struct Rgb {
    int r, g, b;
};

Rgb split_color(int color) {
    return Rgb{(color >> 16) & 255, (color >> 8) & 255, color & 255};
}

// c x 255 truncated toward zero (0.5 -> 127, 0.9 -> 229). Kept in double so
// that no fill value, however odd, makes the conversion undefined.
double fill_channel(double c) { return std::trunc(c * 255.0); }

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
    SpanChecker(const Rect& page_box, const std::vector<Drawing>& drawings, Report& report)
        : page_box_(page_box),
          drawings_(usable_drawings(drawings)),
          covers_(rects_of(drawings_)),
          report_(report) {}

    void check(const Span& span) {
        const std::string_view text = trim(span.text);
        if (text.empty() || text.starts_with(EXEMPT_PREFIX)) return;
        const Rect& span_rect = span.bbox;

        const double on_page = span_rect.overlap(page_box_).area();
        if (on_page <= 0) {
            finding("[!] Nalezen text mimo viditelnou oblast stránky:", text_line(text));
        } else if (on_page / span_rect.area() < MOSTLY_OFF_PAGE_SHARE) {
            finding("[!] Text je převážně mimo viditelnou oblast stránky:", text_line(text));
        }

        const double font_size = span.size;
        if (font_size < TINY_FONT_SIZE) {
            finding("[!] Nalezen skrytý text (velmi malé písmo):",
                    text_line(text) + " (velikost: " + format_fixed2(font_size) + ")");
        }

        const Rgb rgb = split_color(span.color);
        if (std::min({rgb.r, rgb.g, rgb.b}) > LIGHT_CHANNEL_MIN && font_size < LIGHT_FONT_SIZE_BOUND) {
            finding("[!] Nalezen téměř neviditelný světlý text:",
                    text_line(text) + " (RGB: " + std::to_string(rgb.r) + "," + std::to_string(rgb.g) +
                        "," + std::to_string(rgb.b) + "; velikost: " + format_fixed2(font_size) + ")");
        }

        // The index gives the same drawing as going through the drawings in
        // order and taking the first that covers 80 % of the span.
        if (const auto found = covers_.first_covering(span_rect, COVER_SHARE)) {
            const DrawingRect* cover = &drawings_[*found];
            if (!cover->fill->has_value()) {
                finding("[!] Nalezen text překrytý (nebo velmi blízko) objektu:", text_line(text));
            } else if (color_difference(rgb, **cover->fill) < SAME_COLOUR_DIFF) {
                finding("[!] Nalezen skrytý text (shodná barva):", text_line(text));
            } else {
                finding("[!] Nalezen skrytý text (zakrytý objektem):", text_line(text));
            }
        }
    }

    bool found() const { return found_; }

private:
    static std::string text_line(std::string_view text) {
        std::string line = "    Text: '";
        line += text;
        line += '\'';
        return line;
    }

    void finding(std::string_view head, const std::string& detail) {
        report_.line(head);
        report_.line(detail);
        found_ = true;
    }

    Rect page_box_;
    std::vector<DrawingRect> drawings_;
    CoverIndex covers_;
    Report& report_;
    bool found_ = false;
};

}  // namespace

bool detect_invisible_spans(const Rect& page_box, const std::vector<TextBlock>& blocks,
                            const std::vector<Drawing>& drawings, Report& report) {
    SpanChecker checker(page_box, drawings, report);
    for (const TextBlock& block : blocks) {
        if (block.type != 0) continue;
        for (const TextLine& line : block.lines) {
            for (const Span& span : line.spans) checker.check(span);
        }
    }
    return checker.found();
}

}  // namespace lumivex
