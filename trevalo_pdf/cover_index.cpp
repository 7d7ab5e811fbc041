#include "trevalo_pdf/cover_index.h"

#include <algorithm>
#include <cmath>

namespace lumivex {

namespace {

// Below this many rectangles a plain scan is as fast as building a grid.
constexpr std::size_t GRID_MIN_RECTS = 32;
// At most this many cells per axis.
constexpr std::size_t GRID_MAX_SIDE = 256;
// A rectangle over more cells than this is kept in one list that every
// query takes, instead of being copied into each cell.
constexpr std::size_t WIDE_CELLS = 64;

}  // namespace

bool covers(const Rect& drawing, const Rect& span, double min_share) {
    if (!drawing.intersects(span)) return false;
    const double share = drawing.overlap(span).area() / span.area();
    return !(share < min_share);
}

CoverIndex::CoverIndex(std::vector<Rect> rects) : rects_(std::move(rects)) {
    // Only a rectangle with an area can intersect anything: the overlap is
    // never wider or taller than either rectangle.
    for (std::size_t i = 0; i < rects_.size(); ++i) {
        if (rects_[i].area() > 0) all_.push_back(static_cast<std::uint32_t>(i));
    }
    if (all_.size() < GRID_MIN_RECTS) return;

    Rect bounds = rects_[all_.front()];
    for (std::uint32_t i : all_) {
        const Rect& r = rects_[i];
        bounds = Rect{std::min(bounds.x0, r.x0), std::min(bounds.y0, r.y0), std::max(bounds.x1, r.x1),
                      std::max(bounds.y1, r.y1)};
    }
    const auto side = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(all_.size()))));
    cols_ = rows_ = std::clamp<std::size_t>(side, 1, GRID_MAX_SIDE);
    x_origin_ = bounds.x0;
    y_origin_ = bounds.y0;
    x_scale_ = static_cast<double>(cols_) / (bounds.x1 - bounds.x0);
    y_scale_ = static_cast<double>(rows_) / (bounds.y1 - bounds.y0);
    // A degenerate extent puts everything into the first cell, which is
    // still correct, only slower.
    if (!std::isfinite(x_scale_)) x_scale_ = 0;
    if (!std::isfinite(y_scale_)) y_scale_ = 0;

    std::vector<CellRange> ranges;
    ranges.reserve(all_.size());
    cell_start_.assign(cols_ * rows_ + 1, 0);
    for (std::uint32_t i : all_) {
        const CellRange c = cells_of(rects_[i]);
        ranges.push_back(c);
        if ((c.c1 - c.c0 + 1) * (c.r1 - c.r0 + 1) > WIDE_CELLS) continue;
        for (std::size_t row = c.r0; row <= c.r1; ++row)
            for (std::size_t col = c.c0; col <= c.c1; ++col) ++cell_start_[row * cols_ + col + 1];
    }
    for (std::size_t k = 1; k < cell_start_.size(); ++k) cell_start_[k] += cell_start_[k - 1];
    cell_items_.resize(cell_start_.back());
    std::vector<std::uint32_t> fill(cell_start_.begin(), cell_start_.end() - 1);
    for (std::size_t n = 0; n < all_.size(); ++n) {
        const CellRange& c = ranges[n];
        if ((c.c1 - c.c0 + 1) * (c.r1 - c.r0 + 1) > WIDE_CELLS) {
            wide_.push_back(all_[n]);
            continue;
        }
        for (std::size_t row = c.r0; row <= c.r1; ++row)
            for (std::size_t col = c.c0; col <= c.c1; ++col) cell_items_[fill[row * cols_ + col]++] = all_[n];
    }
    seen_.assign(rects_.size(), 0);
    grid_ = true;
}

// Monotone in `v` (a larger value never gets a smaller cell), so two
// rectangles that share a point always share the cell of that point.
std::size_t CoverIndex::cell_of(double v, double origin, double scale, std::size_t count) const {
    const double t = (v - origin) * scale;
    if (!(t > 0)) return 0;  // below the grid, or NaN from an infinite extent
    if (t >= static_cast<double>(count - 1)) return count - 1;
    return static_cast<std::size_t>(t);
}

CoverIndex::CellRange CoverIndex::cells_of(const Rect& r) const {
    return CellRange{cell_of(r.x0, x_origin_, x_scale_, cols_), cell_of(r.x1, x_origin_, x_scale_, cols_),
                     cell_of(r.y0, y_origin_, y_scale_, rows_), cell_of(r.y1, y_origin_, y_scale_, rows_)};
}

std::optional<std::size_t> CoverIndex::scan(const std::vector<std::uint32_t>& order, const Rect& span,
                                            double min_share) const {
    for (std::uint32_t i : order) {
        if (covers(rects_[i], span, min_share)) return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> CoverIndex::first_covering(const Rect& span, double min_share) const {
    // A span with a NaN or infinite coordinate is rare enough to be scanned
    // plainly, which keeps the answer identical without reasoning about NaN.
    if (!span.is_finite()) {
        for (std::size_t i = 0; i < rects_.size(); ++i) {
            if (covers(rects_[i], span, min_share)) return i;
        }
        return std::nullopt;
    }
    // The overlap is never larger than the span: a span without an area
    // intersects nothing.
    if (!(span.area() > 0)) return std::nullopt;
    if (!grid_) return scan(all_, span, min_share);

    if (++query_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        query_ = 1;
    }
    candidates_.clear();
    const auto take = [this](std::uint32_t i) {
        if (seen_[i] == query_) return;
        seen_[i] = query_;
        candidates_.push_back(i);
    };
    for (std::uint32_t i : wide_) take(i);
    const CellRange c = cells_of(span);
    for (std::size_t row = c.r0; row <= c.r1; ++row) {
        for (std::size_t col = c.c0; col <= c.c1; ++col) {
            const std::size_t cell = row * cols_ + col;
            for (std::uint32_t k = cell_start_[cell]; k < cell_start_[cell + 1]; ++k) take(cell_items_[k]);
        }
    }
    std::sort(candidates_.begin(), candidates_.end());
    return scan(candidates_, span, min_share);
}

}  // namespace lumivex
