#pragma once
// Finding the first drawing that covers a span, without comparing every span
// with every drawing of a dense page.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "trevalo_pdf/geometry.h"

namespace lumivex {

/// True when `drawing` and `span` intersect and the overlap is at least
/// `min_share` of the span's area.
bool covers(const Rect& drawing, const Rect& span, double min_share);

/// A uniform grid over the drawings' rectangles. Its answers are exactly
/// those of a scan of the rectangles in list order: the grid only leaves out
/// rectangles that cannot intersect the span, and the candidates are then
/// tested with covers() in list order.
class CoverIndex {
public:
    /// `rects` must be finite; they are referred to by their position.
    explicit CoverIndex(std::vector<Rect> rects);

    /// Position of the first rectangle that covers at least `min_share` of
    /// `span`, or nothing. Uses scratch space: one query at a time.
    std::optional<std::size_t> first_covering(const Rect& span, double min_share) const;

private:
    struct CellRange {
        std::size_t c0, c1, r0, r1;
    };
    CellRange cells_of(const Rect& r) const;
    std::size_t cell_of(double v, double origin, double scale, std::size_t count) const;
    std::optional<std::size_t> scan(const std::vector<std::uint32_t>& order, const Rect& span,
                                    double min_share) const;

    std::vector<Rect> rects_;
    bool grid_ = false;
    double x_origin_ = 0, y_origin_ = 0, x_scale_ = 0, y_scale_ = 0;
    std::size_t cols_ = 0, rows_ = 0;
    std::vector<std::uint32_t> cell_start_;  // cols_ x rows_ + 1 offsets into cell_items_
    std::vector<std::uint32_t> cell_items_;  // rectangle positions, ascending per cell
    std::vector<std::uint32_t> wide_;        // rectangles spread over too many cells
    std::vector<std::uint32_t> all_;         // every rectangle that can intersect anything
    mutable std::vector<std::uint32_t> candidates_;
    mutable std::vector<std::uint32_t> seen_;  // per rectangle: the query that last took it
    mutable std::uint32_t query_ = 0;
};

}  // namespace lumivex
