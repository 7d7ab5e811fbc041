/*
 * Rect measures and intersects rectangles; width and height clamp at 0, so inverted rectangles
 * count as empty.
 */
#include "trevalo_pdf/geometry.h"

#include <algorithm>
#include <cmath>

namespace lumivex {

double Rect::width() const { return std::max(x1 - x0, 0.0); }
double Rect::height() const { return std::max(y1 - y0, 0.0); }
double Rect::area() const { return width() * height(); }

// Disjoint inputs give an inverted result, e.g. x ranges [0,2] and [3,5] give x0=3, x1=2, width 0.
Rect Rect::overlap(const Rect& other) const {
    return Rect{std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1),
                std::min(y1, other.y1)};
}

// Rectangles that only share an edge have area 0 and do not intersect.
bool Rect::intersects(const Rect& other) const { return overlap(other).area() > 0; }

bool Rect::is_finite() const {
    return std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1);
}

}  // namespace lumivex
