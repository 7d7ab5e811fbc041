#pragma once
// Rectangles in page coordinates, shared by the checks and their records.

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

}  // namespace lumivex
