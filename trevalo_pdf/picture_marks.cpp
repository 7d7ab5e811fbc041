/*
 * Decides which part of the page plane a page picture shows and draws numbered outlines straight
 * into its RGB pixels. picture_frame fixes area and scale; after rendering with that frame,
 * mark_place turns each page rectangle into a pixel rectangle and draw_mark paints the outline and
 * a label in a 5 x 7 bitmap font. All drawing goes through fill, which clips to the picture.
 */
#include "trevalo_pdf/picture_marks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

namespace lumivex {

namespace {

// Room beyond an off-page mark for its outline and number, in points.
constexpr double MARK_ROOM = 18;
// The smallest outlined place, in pixels.
constexpr double MIN_PLACE = 6;

// Digits 0-9 in a 5 x 7 cell, one row per byte, the high bit of the five on
// the left.
constexpr std::array<std::array<std::uint8_t, 7>, 10> DIGITS = {{
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},  // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // 9
}};
constexpr int GLYPH_W = 5;
constexpr int GLYPH_H = 7;
constexpr int GLYPH_SCALE = 2;  // each font pixel is 2 x 2 picture pixels
constexpr int GLYPH_GAP = 2;    // between digits
constexpr int LABEL_PAD = 2;    // around the digits
constexpr Rgb WHITE{255, 255, 255};

// Fills the half-open box [x0,x1) x [y0,y1) clipped to the picture, so callers may pass
// coordinates off the picture or an empty box.
void fill(const PixelView& pixels, int x0, int y0, int x1, int y1, Rgb colour) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, pixels.width);
    y1 = std::min(y1, pixels.height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) pixels.set(x, y, colour);
}

double clamp_to(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

Rgb PixelView::at(int x, int y) const {
    // There is no bounds check, so x and y must lie inside the picture; rows advance by stride.
    const unsigned char* p = samples + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * components;
    return Rgb{p[0], p[1], p[2]};
}

void PixelView::set(int x, int y, Rgb colour) const {
    unsigned char* p = samples + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * components;
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
}

Rect PictureFrame::to_pixels(const Rect& r) const {
    // Shifts by the area's origin, then scales: with area.x0 = -18 and scale 2, page x 0 lands at
    // pixel 36.
    return Rect{(r.x0 - area.x0) * scale, (r.y0 - area.y0) * scale, (r.x1 - area.x0) * scale,
                (r.y1 - area.y0) * scale};
}

PictureFrame picture_frame(const Rect& page_box, const std::vector<Rect>& marks, int long_side) {
    PictureFrame frame;
    frame.area = page_box;
    // Example: a 600 x 800 page gives reach 400, so the frame extends at most 400 points past any
    // side.
    const double reach = std::max(page_box.width(), page_box.height()) / 2;
    const Rect limit{page_box.x0 - reach, page_box.y0 - reach, page_box.x1 + reach, page_box.y1 + reach};
    for (const Rect& mark : marks) {
        if (!mark.is_finite()) continue;
        // Each side grows only where the mark crosses it.
        if (mark.x0 < page_box.x0) frame.area.x0 = std::min(frame.area.x0, std::max(mark.x0 - MARK_ROOM, limit.x0));
        if (mark.y0 < page_box.y0) frame.area.y0 = std::min(frame.area.y0, std::max(mark.y0 - MARK_ROOM, limit.y0));
        if (mark.x1 > page_box.x1) frame.area.x1 = std::max(frame.area.x1, std::min(mark.x1 + MARK_ROOM, limit.x1));
        if (mark.y1 > page_box.y1) frame.area.y1 = std::max(frame.area.y1, std::min(mark.y1 + MARK_ROOM, limit.y1));
    }
    const double longer = std::max(frame.area.width(), frame.area.height());
    // An area of 600 x 800 gives scale 1.25 and a 750 x 1000 picture; an empty area falls back to
    // scale 1, and width and height stay at least 1.
    frame.scale = longer > 0 ? long_side / longer : 1.0;
    frame.width = std::max(1, static_cast<int>(std::lround(frame.area.width() * frame.scale)));
    frame.height = std::max(1, static_cast<int>(std::lround(frame.area.height() * frame.scale)));
    return frame;
}

Rect mark_place(const PictureFrame& frame, const Rect& mark) {
    const Rect p = frame.to_pixels(mark);
    const double w = frame.width;
    const double h = frame.height;
    // Rounding outward keeps partly covered pixels inside the place; clamping flattens a mark
    // beyond an edge onto that edge, for the step below to widen.
    Rect place{clamp_to(std::floor(p.x0), 0, w), clamp_to(std::floor(p.y0), 0, h), clamp_to(std::ceil(p.x1), 0, w),
               clamp_to(std::ceil(p.y1), 0, h)};
    // Too small (or squeezed flat against an edge): grow around its middle,
    // staying inside the picture.
    if (place.x1 - place.x0 < MIN_PLACE) {
        // The middle is held between 3 and w - 3 so that a 6-pixel place fits: a mark flattened at
        // the right edge of a 750-wide picture gets x 744..750.
        const double mid = clamp_to((place.x0 + place.x1) / 2, MIN_PLACE / 2, std::max(w - MIN_PLACE / 2, MIN_PLACE / 2));
        place.x0 = mid - MIN_PLACE / 2;
        place.x1 = mid + MIN_PLACE / 2;
    }
    if (place.y1 - place.y0 < MIN_PLACE) {
        const double mid = clamp_to((place.y0 + place.y1) / 2, MIN_PLACE / 2, std::max(h - MIN_PLACE / 2, MIN_PLACE / 2));
        place.y0 = mid - MIN_PLACE / 2;
        place.y1 = mid + MIN_PLACE / 2;
    }
    return place;
}

void draw_mark(const PixelView& pixels, const Rect& place, int number, Rgb colour) {
    const int x0 = static_cast<int>(std::floor(place.x0));
    const int y0 = static_cast<int>(std::floor(place.y0));
    const int x1 = static_cast<int>(std::ceil(place.x1));
    const int y1 = static_cast<int>(std::ceil(place.y1));
    // The outline's outer edge.
    const int ox0 = x0 - OUTLINE_GAP - OUTLINE_WIDTH;
    const int oy0 = y0 - OUTLINE_GAP - OUTLINE_WIDTH;
    const int ox1 = x1 + OUTLINE_GAP + OUTLINE_WIDTH;
    const int oy1 = y1 + OUTLINE_GAP + OUTLINE_WIDTH;
    // The outer edge lies OUTLINE_GAP + OUTLINE_WIDTH = 4 pixels beyond the place; the four bands
    // overlap at the corners, and fill drops any part off the picture.
    fill(pixels, ox0, oy0, ox1, oy0 + OUTLINE_WIDTH, colour);  // top
    fill(pixels, ox0, oy1 - OUTLINE_WIDTH, ox1, oy1, colour);  // bottom
    fill(pixels, ox0, oy0, ox0 + OUTLINE_WIDTH, oy1, colour);  // left
    fill(pixels, ox1 - OUTLINE_WIDTH, oy0, ox1, oy1, colour);  // right

    const std::string digits = std::to_string(number);
    const int count = static_cast<int>(digits.size());
    // Number 12: two digits give a label 4 + 20 + 2 = 26 pixels wide and 4 + 14 = 18 high.
    const int label_w = 2 * LABEL_PAD + count * GLYPH_W * GLYPH_SCALE + (count - 1) * GLYPH_GAP;
    const int label_h = 2 * LABEL_PAD + GLYPH_H * GLYPH_SCALE;
    // Left of the box, level with its top, where the page margin usually
    // is; without room there above it, then below it, then inside its top.
    int lx = ox0 - label_w;
    int ly = std::min(std::max(oy0, 0), std::max(pixels.height - label_h, 0));
    // Example: a place starting at x 10 has ox0 = 6, so a 26-wide label would start at -20 and
    // goes above the box instead.
    if (lx < 0) {
        lx = std::min(std::max(ox0, 0), std::max(pixels.width - label_w, 0));
        ly = oy0 - label_h;
        if (ly < 0) ly = oy1;
        if (ly + label_h > pixels.height) ly = std::max(oy0, 0);
    }
    // The background is filled first; the digits are then drawn over it in WHITE.
    fill(pixels, lx, ly, lx + label_w, ly + label_h, colour);
    for (int i = 0; i < count; ++i) {
        const auto& glyph = DIGITS[static_cast<std::size_t>(digits[static_cast<std::size_t>(i)] - '0')];
        // Each digit advances GLYPH_W * GLYPH_SCALE + GLYPH_GAP = 12 pixels.
        const int gx = lx + LABEL_PAD + i * (GLYPH_W * GLYPH_SCALE + GLYPH_GAP);
        const int gy = ly + LABEL_PAD;
        // For column col, bit 0x10 >> col of the row is tested; each set bit fills a GLYPH_SCALE x
        // GLYPH_SCALE square.
        for (int row = 0; row < GLYPH_H; ++row)
            for (int col = 0; col < GLYPH_W; ++col)
                if (glyph[static_cast<std::size_t>(row)] & (0x10 >> col))
                    fill(pixels, gx + col * GLYPH_SCALE, gy + row * GLYPH_SCALE, gx + (col + 1) * GLYPH_SCALE,
                         gy + (row + 1) * GLYPH_SCALE, WHITE);
    }
}

}  // namespace lumivex
