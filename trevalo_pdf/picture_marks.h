#pragma once
// Marking findings on a page picture: where the picture shows the page, and
// the numbered outlines drawn straight into its pixels.
//
// Outlines and numbers are drawn here, pixel by pixel, rather than through a
// MuPDF draw device: rectangles and a handful of digits need no path
// rasteriser, the result does not depend on any installed font, and the
// colours land exactly, so a test (or a user's eye) finds pure red where a
// box is said to be.

#include <vector>

#include "trevalo_pdf/geometry.h"

namespace lumivex {

struct Rgb {
    unsigned char r = 0;
    unsigned char g = 0;
    unsigned char b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

/// Outline colours: findings (hidden text and the like) and notices.
inline constexpr Rgb MARK_FINDING{230, 0, 0};
inline constexpr Rgb MARK_NOTICE{255, 140, 0};
/// The margin around the page, where off-page text shows.
inline constexpr int MARGIN_GREY = 200;
/// The picture fits this many pixels on its long side.
inline constexpr int PICTURE_LONG_SIDE = 1000;

/// Outline geometry in pixels: the stroke begins OUTLINE_GAP pixels outside
/// the marked rectangle and is OUTLINE_WIDTH pixels wide, so the text itself
/// stays uncovered.
inline constexpr int OUTLINE_GAP = 1;
inline constexpr int OUTLINE_WIDTH = 3;

/// Pixels of an RGB picture (at least three bytes per pixel, the first
/// three red, green, blue), not owned.
struct PixelView {
    unsigned char* samples = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    int components = 3;

    Rgb at(int x, int y) const;
    void set(int x, int y, Rgb colour) const;
};

/// The part of the page plane a picture shows and its scale.
struct PictureFrame {
    Rect area;         ///< display coordinates (points, y down)
    double scale = 1;  ///< pixels per point
    int width = 1;
    int height = 1;

    /// `r` in picture pixels (not clamped).
    Rect to_pixels(const Rect& r) const;
};

/// The frame of a page picture. Text off the page is shown with a margin:
/// the frame grows past the page box as far as the marks need (plus room for
/// the outline and its number), but on each side at most half the page's
/// longer side. A mark farther out than that is drawn squeezed against the
/// nearest edge of the picture (see mark_place), so it still points the way.
/// Marks that are not finite are ignored.
PictureFrame picture_frame(const Rect& page_box, const std::vector<Rect>& marks,
                           int long_side = PICTURE_LONG_SIDE);

/// The pixel rectangle at which `mark` is outlined: its place in the picture,
/// moved inside the picture when it lies (partly) beyond it, and at least a
/// few pixels wide and high so that a tiny or flat mark stays visible.
Rect mark_place(const PictureFrame& frame, const Rect& mark);

/// Outlines the pixel rectangle `place` in `colour` and writes `number`
/// (white digits on the outline colour) left of it, level with its top; at
/// the picture's left edge above it instead, or below it when there is no
/// room above either.
void draw_mark(const PixelView& pixels, const Rect& place, int number, Rgb colour);

}  // namespace lumivex
