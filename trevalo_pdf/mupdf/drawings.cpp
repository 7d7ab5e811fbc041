#include "trevalo_pdf/mupdf/drawings.h"

#include <array>
#include <exception>
#include <optional>

#include "trevalo_pdf/mupdf/display_list.h"
#include "trevalo_pdf/mupdf/guard.h"

namespace lumivex::mu {

namespace {

// One segment of a walked path, in page coordinates, compared exactly when
// deciding whether a stroke repeats the fill before it.
struct PathItem {
    enum class Kind : unsigned char { line, curve, rect, quad };
    Kind kind;
    std::array<float, 8> v{};
    int orientation = 0;
    bool operator==(const PathItem&) const = default;
};

enum class PaintKind { none, fill, stroke, merged };

class DrawingCollector {
public:
    std::vector<Drawing> drawings;
    std::exception_ptr failure;

    void begin_path(fz_matrix ctm, PaintKind paint) noexcept {
        ctm_ = ctm;
        paint_ = paint;
        have_rect_ = false;
        line_count_ = 0;
        items_.clear();
    }

    void moveto(float x, float y) noexcept {
        last_ = fz_transform_point(fz_make_point(x, y), ctm_);
        // Only the first move starts the rectangle; later moves add no point.
        if (!have_rect_) {
            rect_ = fz_make_rect(last_.x, last_.y, last_.x, last_.y);
            have_rect_ = true;
        }
        line_count_ = 0;
    }

    void lineto(float x, float y) {
        const fz_point p = fz_transform_point(fz_make_point(x, y), ctm_);
        include(p);
        items_.push_back(PathItem{PathItem::Kind::line, {last_.x, last_.y, p.x, p.y}});
        last_ = p;
        if (++line_count_ == 4 && paint_ == PaintKind::stroke) fold_quad();
    }

    void curveto(float x1, float y1, float x2, float y2, float x3, float y3) {
        line_count_ = 0;
        const fz_point p1 = fz_transform_point(fz_make_point(x1, y1), ctm_);
        const fz_point p2 = fz_transform_point(fz_make_point(x2, y2), ctm_);
        const fz_point p3 = fz_transform_point(fz_make_point(x3, y3), ctm_);
        include(p1);
        include(p2);
        include(p3);
        items_.push_back(PathItem{PathItem::Kind::curve, {last_.x, last_.y, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y}});
        last_ = p3;
    }

    void closepath() noexcept {
        if (line_count_ == 3) fold_rect();
        line_count_ = 0;
    }

    /// Ends the path begun last; `fill` is set for a filled path.
    void end_path(const std::optional<std::array<double, 3>>& fill) {
        if (items_.empty()) return;  // only moves: nothing painted
        const bool merges = (paint_ == PaintKind::stroke && last_paint_ == PaintKind::fill) ||
                            (paint_ == PaintKind::fill && last_paint_ == PaintKind::stroke);
        if (merges && items_ == last_items_) {
            if (fill) drawings.back().fill = fill;
            last_paint_ = PaintKind::merged;
            return;
        }
        std::optional<Rect> rect;
        if (have_rect_) rect = to_rect(rect_);
        drawings.push_back(Drawing{rect, fill});
        last_paint_ = paint_;
        std::swap(last_items_, items_);
    }

private:
    void include(fz_point p) {
        if (have_rect_) rect_ = fz_include_point_in_rect(rect_, p);
    }

    // Three lines closed into an axis-aligned rectangle become one item.
    void fold_rect() noexcept {
        const std::size_t n = items_.size();
        const PathItem& first = items_[n - 3];
        const PathItem& third = items_[n - 1];
        const fz_point ll{first.v[0], first.v[1]}, lr{first.v[2], first.v[3]};
        const fz_point ur{third.v[0], third.v[1]}, ul{third.v[2], third.v[3]};
        if (ll.y != lr.y || ll.x != ul.x || ur.y != ul.y || ur.x != lr.x) return;
        PathItem rect{PathItem::Kind::rect, {}};
        if (ul.y < lr.y) {
            rect.v = {ul.x, ul.y, lr.x, lr.y};
            rect.orientation = 1;
        } else {
            rect.v = {ll.x, ll.y, ur.x, ur.y};
            rect.orientation = -1;
        }
        items_.erase(items_.end() - 2, items_.end());
        items_.back() = rect;
    }

    // In a stroke, four lines ending where they began become one item.
    void fold_quad() noexcept {
        const std::size_t n = items_.size();
        const PathItem& last = items_[n - 1];
        const PathItem& first = items_[n - 4];
        if (last.v[2] != first.v[0] || last.v[3] != first.v[1]) return;
        PathItem quad{PathItem::Kind::quad, {}};
        for (std::size_t k = 0; k < 4; ++k) {
            quad.v[2 * k] = items_[n - 4 + k].v[0];
            quad.v[2 * k + 1] = items_[n - 4 + k].v[1];
        }
        items_.erase(items_.end() - 3, items_.end());
        items_.back() = quad;
        line_count_ = 0;
    }

    fz_matrix ctm_ = fz_identity;
    PaintKind paint_ = PaintKind::none;
    fz_rect rect_ = fz_empty_rect;
    bool have_rect_ = false;
    fz_point last_{0, 0};
    int line_count_ = 0;
    std::vector<PathItem> items_;
    PaintKind last_paint_ = PaintKind::none;
    std::vector<PathItem> last_items_;
};

// The device is zero-filled C memory: plain members only.
struct CollectorDevice {
    fz_device super;
    DrawingCollector* collector;
};

DrawingCollector* collector_of(void* arg) { return static_cast<DrawingCollector*>(arg); }

void walk_moveto(fz_context*, void* arg, float x, float y) { collector_of(arg)->moveto(x, y); }

void walk_lineto(fz_context* ctx, void* arg, float x, float y) {
    DrawingCollector* c = collector_of(arg);
    guarded_callback(ctx, c->failure, [&] { c->lineto(x, y); });
}

void walk_curveto(fz_context* ctx, void* arg, float x1, float y1, float x2, float y2, float x3, float y3) {
    DrawingCollector* c = collector_of(arg);
    guarded_callback(ctx, c->failure, [&] { c->curveto(x1, y1, x2, y2, x3, y3); });
}

void walk_closepath(fz_context*, void* arg) { collector_of(arg)->closepath(); }

// quadto, curvetov, curvetoy and rectto stay null: MuPDF turns them into
// curveto, and a rectangle into a move, three lines and a close.
const fz_path_walker WALKER = {walk_moveto, walk_lineto, walk_curveto, walk_closepath,
                               nullptr,     nullptr,     nullptr,      nullptr};

// Walks `path` and records it. Holds no C++ object while MuPDF may throw
// (fz_convert_color, fz_walk_path): such a throw jumps over this frame.
void record_path(fz_context* ctx, DrawingCollector* c, const fz_path* path, fz_matrix ctm, PaintKind paint,
                 const float* rgb) {
    c->begin_path(ctm, paint);
    fz_walk_path(ctx, path, &WALKER, c);
    guarded_callback(ctx, c->failure, [&] {
        std::optional<std::array<double, 3>> fill;
        if (rgb) fill = std::array<double, 3>{rgb[0], rgb[1], rgb[2]};
        c->end_path(fill);
    });
}

void on_fill_path(fz_context* ctx, fz_device* dev, const fz_path* path, int, fz_matrix ctm,
                  fz_colorspace* colorspace, const float* color, float, fz_color_params) {
    DrawingCollector* c = reinterpret_cast<CollectorDevice*>(dev)->collector;
    if (c->failure) return;
    float rgb[3] = {0, 0, 0};
    const bool has_fill = colorspace != nullptr;
    if (has_fill) fz_convert_color(ctx, colorspace, color, fz_device_rgb(ctx), rgb, nullptr, fz_default_color_params);
    record_path(ctx, c, path, ctm, PaintKind::fill, has_fill ? rgb : nullptr);
}

void on_stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state*, fz_matrix ctm,
                    fz_colorspace*, const float*, float, fz_color_params) {
    DrawingCollector* c = reinterpret_cast<CollectorDevice*>(dev)->collector;
    if (c->failure) return;
    record_path(ctx, c, path, ctm, PaintKind::stroke, nullptr);
}

// Image callbacks stay null: images are not loaded, so a broken image does
// not cost the page its drawings.
fz_device* new_collector_device(fz_context* ctx, DrawingCollector* collector) {
    CollectorDevice* dev = fz_new_derived_device(ctx, CollectorDevice);
    dev->super.fill_path = on_fill_path;
    dev->super.stroke_path = on_stroke_path;
    dev->collector = collector;
    return &dev->super;
}

}  // namespace

std::vector<Drawing> collect_drawings(fz_context* ctx, fz_display_list* list) {
    DrawingCollector collector;
    const OwnedDevice dev(ctx, guarded_call(ctx, [&] { return new_collector_device(ctx, &collector); }));
    replay(ctx, list, dev.get(), collector.failure);
    return std::move(collector.drawings);
}

}  // namespace lumivex::mu
