#include "trevalo_pdf/mupdf/page_geometry.h"

#include <array>
#include <cfloat>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <type_traits>

#include "trevalo_pdf/mupdf/error.h"
#include "trevalo_pdf/text_util.h"

namespace lumivex::mu {

DisplayList::~DisplayList() { fz_drop_display_list(ctx_, list_); }

Rect to_rect(const fz_rect& r) { return Rect{r.x0, r.y0, r.x1, r.y1}; }

DisplayList load_display_list(fz_context* ctx, fz_page* page) {
    fz_display_list* list = nullptr;
    fz_var(list);
    fz_try(ctx) list = fz_new_display_list_from_page(ctx, page);
    fz_catch(ctx) throw_caught(ctx);
    return DisplayList(ctx, list);
}

// ------------------------------------------------------------------- Text

namespace {

constexpr int TEXT_FLAGS = FZ_STEXT_PRESERVE_LIGATURES | FZ_STEXT_PRESERVE_WHITESPACE | FZ_STEXT_DEHYPHENATE;

// Style flags of a character, as the span key uses them.
constexpr int SUPERSCRIPT = 1;
constexpr int ITALIC = 2;
constexpr int SERIF = 4;
constexpr int MONOSPACED = 8;
constexpr int BOLD = 16;

struct TextPageOwner {
    fz_context* ctx;
    fz_stext_page* page;
    ~TextPageOwner() { fz_drop_stext_page(ctx, page); }
};

fz_stext_page* new_text_page(fz_context* ctx, fz_display_list* list, fz_rect box) {
    fz_stext_options options;
    std::memset(&options, 0, sizeof options);
    options.flags = TEXT_FLAGS;
    fz_stext_page* page = nullptr;
    fz_device* dev = nullptr;
    fz_var(page);
    fz_var(dev);
    fz_try(ctx) {
        page = fz_new_stext_page(ctx, box);
        dev = fz_new_stext_device(ctx, page, &options);
        // An infinite scissor: nothing of the list is culled, off-page text included.
        fz_run_display_list(ctx, list, dev, fz_identity, fz_infinite_rect, nullptr);
        fz_close_device(ctx, dev);
    }
    fz_always(ctx) fz_drop_device(ctx, dev);
    fz_catch(ctx) {
        fz_drop_stext_page(ctx, page);
        throw_caught(ctx);
    }
    return page;
}

// What the span grouping needs of one character (plain C data).
struct CharInfo {
    fz_rect box;
    int flags;
    const char* font_name;  // borrowed from the character's font
};

// The font name without a subset prefix ("ABCDEF+Name" -> "Name").
const char* font_name_without_subset(fz_context* ctx, fz_font* font) {
    const char* name = fz_font_name(ctx, font);
    const char* plus = std::strchr(name, '+');
    return plus && plus - name == 6 ? plus + 1 : name;
}

int style_flags(fz_context* ctx, const fz_stext_line* line, const fz_stext_char* ch) {
    int flags = 0;
    if (line->wmode == 0 && line->dir.x == 1 && line->dir.y == 0 &&
        ch->origin.y < line->first_char->origin.y - ch->size * 0.1f)
        flags |= SUPERSCRIPT;
    if (fz_font_is_italic(ctx, ch->font)) flags |= ITALIC;
    if (fz_font_is_serif(ctx, ch->font)) flags |= SERIF;
    if (fz_font_is_monospaced(ctx, ch->font)) flags |= MONOSPACED;
    if (fz_font_is_bold(ctx, ch->font)) flags |= BOLD;
    return flags;
}

// The character's box: its quad, except on horizontal lines whose font has
// an ascender-to-descender height below one em, where the box is rebuilt
// from the font's ascender and descender scaled to the font size (such
// fonts would otherwise give boxes far too low). Vertical lines keep the
// quad but are at least one font size tall.
fz_rect char_box(fz_context* ctx, const fz_stext_line* line, const fz_stext_char* ch) {
    if (line->wmode != 0) {
        fz_rect r = fz_rect_from_quad(ch->quad);
        if (r.y1 < r.y0 + ch->size) r.y0 = r.y1 - ch->size;
        return r;
    }
    float asc = fz_font_ascender(ctx, ch->font);
    float desc = fz_font_descender(ctx, ch->font);
    float height = asc - desc + FLT_EPSILON;
    if (height >= 1) return fz_rect_from_quad(ch->quad);
    if (asc < 1e-3f) {  // no usable ascender (e.g. glyph-less OCR fonts)
        desc = -0.1f;
        asc = 0.9f;
        height = 1.0f;
    }
    desc /= height;
    asc /= height;
    height = asc - desc;
    asc = asc * ch->size / height;
    desc = desc * ch->size / height;

    // Move the quad to the origin, de-rotate, set the heights, rotate back.
    const float c = line->dir.x;
    const float s = line->dir.y;
    fz_matrix derotate = fz_make_matrix(c, -s, s, c, 0, 0);
    fz_matrix rotate = fz_make_matrix(c, s, -s, c, 0, 0);
    if (c == -1) {  // left-right flip
        derotate.d = 1;
        rotate.d = 1;
    }
    fz_quad q = fz_transform_quad(ch->quad, fz_translate(-ch->origin.x, -ch->origin.y));
    q = fz_transform_quad(q, derotate);
    if (c == 1 && q.ul.y > 0) {  // upside down
        q.ul.y = q.ur.y = asc;
        q.ll.y = q.lr.y = desc;
    } else {
        q.ul.y = q.ur.y = -asc;
        q.ll.y = q.lr.y = -desc;
    }
    if (q.ll.x < 0) q.ll.x = q.ul.x = 0;
    if (q.lr.x - q.ll.x < FLT_EPSILON) {
        const int glyph = fz_encode_character(ctx, ch->font, ch->c);
        if (glyph) {
            q.lr.x = q.ll.x + fz_advance_glyph(ctx, ch->font, glyph, line->wmode) * ch->size;
            q.ur.x = q.lr.x;
        }
    }
    q = fz_transform_quad(q, rotate);
    q = fz_transform_quad(q, fz_translate(ch->origin.x, ch->origin.y));
    return fz_rect_from_quad(q);
}

// Fills `out` (one entry per character of the line). Font look-ups can
// throw inside MuPDF, so the whole pass is one guarded C loop.
void describe_chars(fz_context* ctx, const fz_stext_line* line, CharInfo* out) {
    fz_try(ctx) {
        CharInfo* next = out;
        for (const fz_stext_char* ch = line->first_char; ch; ch = ch->next, ++next) {
            next->box = char_box(ctx, line, ch);
            next->flags = style_flags(ctx, line, ch);
            next->font_name = font_name_without_subset(ctx, ch->font);
        }
    }
    fz_catch(ctx) throw_caught(ctx);
}

char32_t code_point(int c) {
    if (c < 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
    return static_cast<char32_t>(c);
}

bool same_style(const fz_stext_char* a, const CharInfo& ai, const fz_stext_char* b, const CharInfo& bi) {
    return a->size == b->size && ai.flags == bi.flags && a->color == b->color &&
           std::strcmp(ai.font_name, bi.font_name) == 0;
}

// A span is a maximal run of consecutive characters of one line with equal
// size, style flags, font name (subset prefix removed) and colour.
std::vector<Span> line_spans(fz_context* ctx, const fz_stext_line* line) {
    std::size_t count = 0;
    for (const fz_stext_char* ch = line->first_char; ch; ch = ch->next) ++count;
    std::vector<CharInfo> info(count);
    describe_chars(ctx, line, info.data());

    // Unlike the usual recipe, no character is dropped for lying outside the
    // page and a span without area is kept: both are what the checks look for.
    std::vector<Span> spans;
    fz_rect box = fz_empty_rect;
    const fz_stext_char* first = nullptr;
    std::size_t first_index = 0;
    std::size_t i = 0;
    for (const fz_stext_char* ch = line->first_char; ch; ch = ch->next, ++i) {
        if (!first || !same_style(first, info[first_index], ch, info[i])) {
            if (first) spans.back().bbox = to_rect(box);
            spans.push_back(Span{std::string(), Rect{}, ch->size, ch->color});
            first = ch;
            first_index = i;
            box = info[i].box;  // an empty first box stays where the text is
        } else {
            box = fz_union_rect(box, info[i].box);
        }
        append_utf8(spans.back().text, code_point(ch->c));
    }
    if (first) spans.back().bbox = to_rect(box);
    return spans;
}

}  // namespace

std::vector<TextBlock> extract_text_blocks(fz_context* ctx, fz_display_list* list, const fz_rect& page_box) {
    const TextPageOwner text{ctx, new_text_page(ctx, list, page_box)};
    std::vector<TextBlock> blocks;
    for (const fz_stext_block* b = text.page->first_block; b; b = b->next) {
        TextBlock& block = blocks.emplace_back();
        block.type = b->type;
        if (b->type != FZ_STEXT_BLOCK_TEXT) continue;
        for (const fz_stext_line* l = b->u.t.first_line; l; l = l->next)
            block.lines.push_back(TextLine{line_spans(ctx, l)});
    }
    return blocks;
}

// --------------------------------------------------------------- Drawings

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

// A C++ failure inside a callback is kept for collect_drawings to rethrow,
// and ends the replay with an abort once the C++ objects involved are gone.
template <typename F>
void guarded(fz_context* ctx, DrawingCollector* c, const F& f) {
    // The throw below jumps over the caller's frame, where `f` still lives.
    static_assert(std::is_trivially_destructible_v<F>);
    bool failed = false;
    try {
        f();
    } catch (...) {
        c->failure = std::current_exception();
        failed = true;
    }
    if (failed) fz_throw(ctx, FZ_ERROR_ABORT, "drawing collection failed");
}

void walk_moveto(fz_context*, void* arg, float x, float y) { collector_of(arg)->moveto(x, y); }

void walk_lineto(fz_context* ctx, void* arg, float x, float y) {
    DrawingCollector* c = collector_of(arg);
    guarded(ctx, c, [&] { c->lineto(x, y); });
}

void walk_curveto(fz_context* ctx, void* arg, float x1, float y1, float x2, float y2, float x3, float y3) {
    DrawingCollector* c = collector_of(arg);
    guarded(ctx, c, [&] { c->curveto(x1, y1, x2, y2, x3, y3); });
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
    guarded(ctx, c, [&] {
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
    fz_device* dev = nullptr;
    fz_var(dev);
    fz_try(ctx) {
        dev = new_collector_device(ctx, &collector);
        fz_run_display_list(ctx, list, dev, fz_identity, fz_infinite_rect, nullptr);
        fz_close_device(ctx, dev);
    }
    fz_always(ctx) fz_drop_device(ctx, dev);
    fz_catch(ctx) {
        if (collector.failure) std::rethrow_exception(collector.failure);
        throw_caught(ctx);
    }
    // The replay goes on after a failing command, so a failure of ours may
    // have been absorbed by MuPDF: it still ends the collection.
    if (collector.failure) std::rethrow_exception(collector.failure);
    return std::move(collector.drawings);
}

}  // namespace lumivex::mu
