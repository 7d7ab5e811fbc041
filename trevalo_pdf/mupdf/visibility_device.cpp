/*
 * Records what each drawing call of a page paints while the same calls are recorded into a display
 * list. A derived fz_device forwards every call to the list device first, then lets a Recorder
 * note text items with per-glyph origins and ink boxes, and paint rectangles with their order,
 * kind, exactness, opacity and colour. The Recorder keeps a stack of clip, mask, group and tile
 * states that follows the device's push and pop calls, so each paint is cut to the clip in force
 * and judged against the alpha, blend and mask around it. record_page builds the list, runs the
 * page through the recorder device, closes both devices and rethrows any C++ exception stored in
 * the recorder's failure.
 */
#include "trevalo_pdf/mupdf/visibility_device.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <type_traits>
#include <utility>
#include <vector>

#include "trevalo_pdf/errors.h"
#include "trevalo_pdf/mupdf/display_list.h"
#include "trevalo_pdf/mupdf/guard.h"

namespace lumivex::mu {

namespace {

// Alpha at or above this paints as if fully opaque.
constexpr float OPAQUE_ALPHA = 0.99f;

// The state in force at one level of the clip, mask and group stack.
struct State {
    // Intersection of every clip box in force, already cut to the page when set by push_clip;
    // nullopt when no clip is in force.
    std::optional<Rect> clip;
    // Product of the alphas of all enclosing groups, e.g. 0.5 inside 0.5 gives 0.25.
    double alpha = 1;
    // Set once any enclosing group has a blend mode other than Normal, and kept for everything
    // nested inside it.
    bool blended = false;
    BlendMode blend = BlendMode::normal;  // the innermost blend mode other than Normal
    bool masked = false;      // a soft mask is in force
    bool masked_out = false;  // a soft mask that lets nothing through is in force
    bool shaped_clip = false; // a clip that is not a plain rectangle (text, curves, a mask image)
    int mask_definition = -1; // stack index of the mask being defined, if any
    bool in_tile = false;     // inside a pattern cell
};

// The kind of push that made an entry; end_mask turns a mask_definition entry into a mask entry in
// place.
enum class Level : unsigned char { clip, mask_definition, mask, group, tile };

struct StackEntry {
    Level level;
    State state;
    // Stays false for a luminosity mask when only black fills were painted, since black gives zero
    // luminosity.
    bool painted = false;      // for a mask being defined: something was painted into it
    bool luminosity = false;
    bool backdrop_dark = true; // a luminosity mask's backdrop is black
    int text_clip = -1;        // for a clip by text: the text item (painting inside shows its shape)
};

// Copies the corners unchanged, with no normalising of empty or inverted boxes.
Rect rect_of(const fz_rect& r) { return Rect{r.x0, r.y0, r.x1, r.y1}; }

// With no clip in force the area is returned whole.
Rect cut(const Rect& area, const std::optional<Rect>& clip) { return clip ? area.overlap(*clip) : area; }

// Solid block glyphs (full block, shades of it, black squares): text made of
// them hides what lies under it like a filled rectangle.
bool is_block_glyph(int ucs) {
    // ucs is the character's code point; negative values never match.
    return (ucs >= 0x2588 && ucs <= 0x258F) || ucs == 0x2580 || ucs == 0x2584 || ucs == 0x25A0 ||
           ucs == 0x25AE || ucs == 0x25FC || ucs == 0x2B1B;
}

// Owns the state stack and fills the caller's PagePaint; order_ numbers text items and paints from
// one counter, so their draw order can be compared across both lists.
class Recorder {
public:
    PagePaint& page;
    std::exception_ptr failure;

    // Clears the output, so a PagePaint that is reused starts empty, and marks it complete until a
    // recording error says otherwise.
    Recorder(const fz_rect& bounds, PagePaint& paint) : page(paint), bounds_(rect_of(bounds)) {
        page.texts.clear();
        page.glyphs.clear();
        page.paints.clear();
        page.complete = true;
    }

    // base_ applies outside every push: no clip, alpha 1, no blend or mask.
    const State& state() const { return stack_.empty() ? base_ : stack_.back().state; }

    // Paints inside a mask's definition or a pattern cell do not reach the
    // page as themselves: they only mark the mask as letting something through.
    bool hidden_context(bool dark_fill) {
        const State& s = state();
        if (s.mask_definition >= 0) {
            StackEntry& mask = stack_[static_cast<std::size_t>(s.mask_definition)];
            if (!(mask.luminosity && dark_fill)) mask.painted = true;
            return true;
        }
        return s.in_tile;
    }

    // Both the call's alpha and the accumulated group alpha must reach 0.99; e.g. alpha 1 inside a
    // group of 0.5 is not opaque, and neither is anything under a blend mode or a soft mask.
    bool opaque(float alpha) const {
        const State& s = state();
        return alpha >= OPAQUE_ALPHA && s.alpha >= OPAQUE_ALPHA && !s.blended && !s.masked;
    }

    void add_paint(PaintKind kind, const Rect& area, bool exact, bool opaque,
                   const std::optional<RgbColor>& color) {
        // An infinite area becomes the page, then is cut to the clip and to the page; e.g. a fill
        // over x 0..1000 on a page of 0..600 under a clip of 100..200 keeps 100..200.
        const Rect cut_area = cut(area.is_finite() ? area : bounds_, state().clip).overlap(bounds_);
        // Inside a shaped clip (gradient-filled text, a round frame) the
        // paint covers only the shape, not its box.
        page.paints.push_back(Paint{order_++, kind, cut_area, exact && !state().shaped_clip, opaque, color});
        // Whatever is painted inside a clip made of text shows that text.
        for (StackEntry& e : stack_) {
            // Each enclosing text clip, not only the innermost, is switched to fill with its
            // colour unknown, since the colour shown is the paint's.
            if (e.text_clip < 0) continue;
            TextPaint& t = page.texts[static_cast<std::size_t>(e.text_clip)];
            t.mode = TextMode::fill;
            t.color_known = false;
        }
    }

    // Starts a text item of `count` glyphs; returns the index of its first glyph.
    std::size_t begin_text(TextMode mode, const float* rgb, float alpha, std::size_t count) {
        // The new item takes the accumulated alpha, blend and clip of the state in force; text
        // drawn inside a mask definition counts as masked out.
        const State& s = state();
        TextPaint t;
        t.order = order_++;
        t.mode = mode;
        t.color_known = rgb != nullptr;
        if (rgb) t.color = RgbColor{rgb[0], rgb[1], rgb[2]};
        t.alpha = alpha * s.alpha;
        t.blended = s.blended;
        t.blend = s.blend;
        t.masked_out = s.masked_out || s.mask_definition >= 0;
        t.clip = s.clip;
        page.texts.push_back(t);
        const std::size_t first = page.glyphs.size();
        // resize rather than reserve, so record_text can write the count new entries in place
        // through a pointer to the first of them.
        page.glyphs.resize(first + count);
        return first;
    }

    // Consecutive solid block glyphs of the item paint one bar.
    void add_block_glyphs(std::size_t first, float alpha, const float* rgb) {
        // Bars take the order of the text item just begun, so they sit at the same place in draw
        // order as their text.
        const bool solid = opaque(alpha);
        std::optional<RgbColor> color;
        if (rgb) color = RgbColor{rgb[0], rgb[1], rgb[2]};
        std::optional<Rect> bar;
        const auto flush = [&] {
            if (bar) page.paints.push_back(Paint{page.texts.back().order, PaintKind::text, *bar, true, solid, color});
            bar.reset();
        };
        for (std::size_t i = first; i < page.glyphs.size(); ++i) {
            const GlyphPaint& g = page.glyphs[i];
            // A glyph that is not a block glyph, or whose ink has no area, ends the current bar.
            if (!is_block_glyph(static_cast<int>(g.unicode)) || g.ink.area() <= 0) {
                flush();
                continue;
            }
            // A glyph joins the bar when its ink overlaps it horizontally or leaves a gap of at
            // most 0.5; e.g. bar x 10..20 and ink 20.4..30 give 10..30. The vertical extent
            // narrows to the band all joined glyphs share.
            if (bar && g.ink.x0 <= bar->x1 + 0.5 && g.ink.x1 >= bar->x0 - 0.5) {
                bar = Rect{std::min(bar->x0, g.ink.x0), std::max(bar->y0, g.ink.y0), std::max(bar->x1, g.ink.x1),
                           std::min(bar->y1, g.ink.y1)};
            } else {
                flush();
                bar = g.ink;
            }
        }
        flush();
    }

    /// `text_item` is the text item whose glyphs make the clip, or -1.
    void push_clip(const Rect& box, bool shaped, int text_item = -1) {
        // The shaped flag is sticky: once inside any shaped clip, nested rectangular clips stay
        // shaped.
        State s = state();
        s.shaped_clip = s.shaped_clip || shaped;
        const Rect b = box.is_finite() ? box : bounds_;
        // Nested clips intersect; an infinite box stands for the page bounds.
        s.clip = s.clip ? s.clip->overlap(b) : b;
        StackEntry e{Level::clip, s};
        e.text_clip = text_item;
        stack_.push_back(e);
    }

    void begin_mask(bool luminosity, bool backdrop_dark) {
        State s = state();
        // The entry's own stack index, so paints inside the definition can find and mark it.
        s.mask_definition = static_cast<int>(stack_.size());
        stack_.push_back(StackEntry{Level::mask_definition, s, false, luminosity, backdrop_dark});
    }

    void end_mask() {
        // An end_mask without a matching definition on top is ignored.
        if (stack_.empty() || stack_.back().level != Level::mask_definition) return;
        StackEntry& e = stack_.back();
        // Nothing gets through when nothing was painted, unless the mask is a luminosity mask
        // whose backdrop is not black, since a light backdrop lets content through even when
        // unpainted.
        const bool nothing_through = !e.painted && (!e.luminosity || e.backdrop_dark);
        // The state under the definition is restored, dropping its mask_definition index; the
        // entry stays on the stack as a mask level, so the next pop removes it.
        State s = stack_.size() > 1 ? stack_[stack_.size() - 2].state : base_;
        s.masked = true;
        s.masked_out = s.masked_out || nothing_through;
        e.level = Level::mask;
        e.state = s;
    }

    // The group alpha multiplies into the current one; a Normal group keeps any blend inherited
    // from outside.
    void begin_group(float alpha, int blendmode) {
        State s = state();
        s.alpha *= alpha;
        const int mode = blendmode & FZ_BLEND_MODEMASK;
        if (mode != FZ_BLEND_NORMAL) {
            s.blended = true;
            s.blend = static_cast<BlendMode>(mode);  // the same order as MuPDF's
        }
        stack_.push_back(StackEntry{Level::group, s});
    }

    // Everything inside the cell is hidden from the page; the cell's area was recorded as one
    // pattern paint before this push.
    void begin_tile() {
        State s = state();
        s.in_tile = true;
        stack_.push_back(StackEntry{Level::tile, s});
    }

    // Pops whatever level is on top; a pop on an empty stack is ignored.
    void pop() {
        if (!stack_.empty()) stack_.pop_back();
    }

private:
    // The page bounds, used for infinite areas and to cut every paint.
    Rect bounds_;
    State base_;
    std::vector<StackEntry> stack_;
    std::size_t order_ = 0;
};

// Every call is passed on to `target` (the display list being recorded)
// before it is recorded: the list leaves out what a clip cuts away, the
// record keeps it.
struct RecorderDevice {
    // super must stay the first member: recorder_of and target_of cast the fz_device pointer back
    // to the whole struct.
    fz_device super;
    // Not owned: the Recorder and the target must outlive the device.
    Recorder* recorder;
    fz_device* target;
};

Recorder* recorder_of(fz_device* dev) { return reinterpret_cast<RecorderDevice*>(dev)->recorder; }
fz_device* target_of(fz_device* dev) { return reinterpret_cast<RecorderDevice*>(dev)->target; }

// What the walk of a path tells about its shape (plain C data).
struct PathShape {
    int moves;
    int lines;
    int curves;
    fz_point p[5];
};

void shape_moveto(fz_context*, void* arg, float x, float y) {
    auto* s = static_cast<PathShape*>(arg);
    // Only the first moveto's point is kept; later ones only count.
    if (s->moves++ == 0) s->p[0] = fz_make_point(x, y);
}

void shape_lineto(fz_context*, void* arg, float x, float y) {
    auto* s = static_cast<PathShape*>(arg);
    // Lines past the fourth are counted but not stored, so p never overflows.
    if (++s->lines < 5) s->p[s->lines] = fz_make_point(x, y);
}

void shape_curveto(fz_context*, void* arg, float, float, float, float, float, float) {
    ++static_cast<PathShape*>(arg)->curves;
}

// closepath adds nothing, so a rectangle closed by closepath shows three lines.
void shape_closepath(fz_context*, void*) {}

const fz_path_walker SHAPE_WALKER = {shape_moveto, shape_lineto, shape_curveto, shape_closepath,
                                     nullptr,      nullptr,      nullptr,       nullptr};

// Only the points actually stored are transformed: e.g. lines == 2 transforms p[0] to p[2].
PathShape walk_shape(fz_context* ctx, const fz_path* path, fz_matrix ctm) {
    PathShape s{};
    fz_walk_path(ctx, path, &SHAPE_WALKER, &s);
    const int n = std::min(s.lines, 4) + 1;
    for (int i = 0; i < n; ++i) s.p[i] = fz_transform_point(s.p[i], ctm);
    return s;
}

// One closed axis-aligned rectangle (three or four sides drawn).
bool is_axis_rect(const PathShape& s) {
    if (s.moves != 1 || s.curves != 0 || s.lines < 3 || s.lines > 4) return false;
    const fz_point* p = s.p;
    if (s.lines == 4 && (p[4].x != p[0].x || p[4].y != p[0].y)) return false;
    return (p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y) ||
           (p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x);
}

// Only exact black counts; a null colour is never dark.
bool is_dark(const float* rgb) { return rgb && rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0; }

// Returns false with rgb left as the caller set it when the colourspace or colour is missing.
bool to_rgb(fz_context* ctx, fz_colorspace* cs, const float* color, float* rgb) {
    if (!cs || !color) return false;
    fz_convert_color(ctx, cs, color, fz_device_rgb(ctx), rgb, nullptr, fz_default_color_params);
    return true;
}

// Records one call. A MuPDF error of the recording itself (a glyph or a
// path that cannot be measured) leaves the record incomplete but never
// reaches the interpreter, so the display list stays what it would be
// without us; once incomplete, nothing more is recorded.
template <typename Body>
void record(fz_context* ctx, fz_device* dev, const Body& body) {
    static_assert(std::is_trivially_destructible_v<Body>, "a recording step owns nothing");
    Recorder* r = recorder_of(dev);
    // After the first failure or incomplete step, later calls are only forwarded.
    if (r->failure || !r->page.complete) return;
    fz_try(ctx) body(r);
    fz_catch(ctx) r->page.complete = false;
}

std::optional<RgbColor> color_of(bool known, const float* rgb) {
    if (!known) return std::nullopt;
    return RgbColor{rgb[0], rgb[1], rgb[2]};
}

// The target is drawn first, so the display list gets the call even when the recording below
// fails.
void on_fill_path(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd, fz_matrix ctm, fz_colorspace* cs,
                  const float* color, float alpha, fz_color_params params) {
    fz_fill_path(ctx, target_of(dev), path, even_odd, ctm, cs, color, alpha, params);
    record(ctx, dev, [&](Recorder* r) {
        float rgb[3] = {0, 0, 0};
        const bool known = to_rgb(ctx, cs, color, rgb);
        const fz_rect box = fz_bound_path(ctx, path, nullptr, ctm);
        const PathShape shape = walk_shape(ctx, path, ctm);
        guarded_callback(ctx, r->failure, [&] {
            // A dark fill counts only for luminosity masks, where black lets nothing through.
            if (r->hidden_context(known && is_dark(rgb))) return;
            r->add_paint(PaintKind::shape, rect_of(box), is_axis_rect(shape), r->opaque(alpha), color_of(known, rgb));
        });
    });
}

void on_stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                    fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
    fz_stroke_path(ctx, target_of(dev), path, stroke, ctm, cs, color, alpha, params);
    record(ctx, dev, [&](Recorder* r) {
        float rgb[3] = {0, 0, 0};
        const bool known = to_rgb(ctx, cs, color, rgb);
        const fz_rect box = fz_bound_path(ctx, path, stroke, ctm);
        const PathShape shape = walk_shape(ctx, path, ctm);
        // Half the line width scaled by the matrix; without a stroke state a width of 1 is taken.
        // E.g. width 2 under a scale of 1.5 gives half 1.5.
        const float half = stroke ? stroke->linewidth * fz_matrix_expansion(ctm) / 2 : 0.5f;
        guarded_callback(ctx, r->failure, [&] {
            if (r->hidden_context(known && is_dark(rgb))) return;
            // A single horizontal or vertical segment paints exactly its line
            // widened by half the line width to each side (butt caps assumed).
            bool exact = false;
            Rect area = rect_of(box);
            // Only a single straight segment that is exactly horizontal or vertical gets an exact
            // area; anything else keeps the path's bounding box.
            if (shape.moves == 1 && shape.lines == 1 && shape.curves == 0) {
                const fz_point a = shape.p[0], b = shape.p[1];
                if (a.y == b.y) {
                    area = Rect{std::min(a.x, b.x), a.y - half, std::max(a.x, b.x), a.y + half};
                    exact = true;
                } else if (a.x == b.x) {
                    area = Rect{a.x - half, std::min(a.y, b.y), a.x + half, std::max(a.y, b.y)};
                    exact = true;
                }
            }
            r->add_paint(PaintKind::stroke, area, exact, r->opaque(alpha), color_of(known, rgb));
        });
    });
}

void on_clip_path(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd, fz_matrix ctm, fz_rect scissor) {
    fz_clip_path(ctx, target_of(dev), path, even_odd, ctm, scissor);
    record(ctx, dev, [&](Recorder* r) {
        const fz_rect box = fz_bound_path(ctx, path, nullptr, ctm);
        // The clip covers only its shape unless the path is one axis-aligned rectangle.
        const bool shaped = !is_axis_rect(walk_shape(ctx, path, ctm));
        guarded_callback(ctx, r->failure, [&] { r->push_clip(rect_of(box), shaped); });
    });
}

void on_clip_stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                         fz_matrix ctm, fz_rect scissor) {
    fz_clip_stroke_path(ctx, target_of(dev), path, stroke, ctm, scissor);
    record(ctx, dev, [&](Recorder* r) {
        const fz_rect box = fz_bound_path(ctx, path, stroke, ctm);
        // A stroked clip is always a shape, never its whole box.
        guarded_callback(ctx, r->failure, [&] { r->push_clip(rect_of(box), true); });
    });
}

// Records the glyphs of `text`: where the text extraction puts each
// character (the pen position of its glyph) and the box of the glyph's
// outline. Runs MuPDF calls that may throw, so it holds no C++ object.
void record_text(fz_context* ctx, Recorder* r, const fz_text* text, fz_matrix ctm, TextMode mode, const float* rgb,
                 float alpha) {
    // The total glyph count of all spans, so begin_text sizes the glyph list once for the whole
    // item.
    std::size_t count = 0;
    for (const fz_text_span* span = text->head; span; span = span->next) count += static_cast<std::size_t>(span->len);
    std::size_t first = 0;
    guarded_callback(ctx, r->failure, [&] { first = r->begin_text(mode, rgb, alpha, count); });
    GlyphPaint* out = r->page.glyphs.data() + first;
    // Index of the text item begin_text has just added; each glyph records it.
    const std::uint32_t index = static_cast<std::uint32_t>(r->page.texts.size() - 1);
    for (const fz_text_span* span = text->head; span; span = span->next) {
        Rect last_ink{};
        // The glyphs of a span differ only in their pen position.
        fz_matrix tm = span->trm;
        // The span matrix without its translation, concatenated with ctm once per span; only the
        // translation changes per glyph below.
        tm.e = tm.f = 0;
        fz_matrix trm = fz_concat(tm, ctm);
        // across and up are the lengths of the glyph's x and y axes on the page; em is the larger
        // and squeeze the ratio, e.g. a=12, d=6 gives em 12 and squeeze 0.5; a zero matrix gives
        // squeeze 0.
        const float across = std::hypot(trm.a, trm.b);
        const float up = std::hypot(trm.c, trm.d);
        const float em = std::max(across, up);
        const float squeeze = em > 0 ? std::min(across, up) / em : 0;
        for (int i = 0; i < span->len; ++i, ++out) {
            const fz_text_item& item = span->items[i];
            // As fz_concat places the pen, so the origin equals the extraction's bit for bit.
            trm.e = item.x * ctm.a + item.y * ctm.c + ctm.e;
            trm.f = item.x * ctm.b + item.y * ctm.d + ctm.f;
            out->origin = CharOrigin{trm.e, trm.f};
            // Items with no character (negative ucs) get 0.
            out->unicode = item.ucs >= 0 ? static_cast<char32_t>(item.ucs) : 0;
            out->text = index;
            out->em = em;
            out->squeeze = squeeze;
            // A character without a glyph of its own (one glyph giving
            // several characters) shares the previous glyph's ink.
            if (item.gid >= 0) last_ink = rect_of(fz_bound_glyph(ctx, span->font, item.gid, trm));
            out->ink = last_ink;
        }
    }
    // Only filled items yield block bars; clip and invisible text paint nothing themselves.
    if (mode == TextMode::fill) guarded_callback(ctx, r->failure, [&] { r->add_block_glyphs(first, alpha, rgb); });
}

void on_fill_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace* cs,
                  const float* color, float alpha, fz_color_params params) {
    fz_fill_text(ctx, target_of(dev), text, ctm, cs, color, alpha, params);
    record(ctx, dev, [&](Recorder* r) {
        float rgb[3] = {0, 0, 0};
        const bool known = to_rgb(ctx, cs, color, rgb);
        record_text(ctx, r, text, ctm, TextMode::fill, known ? rgb : nullptr, alpha);
    });
}

void on_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke, fz_matrix ctm,
                    fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
    fz_stroke_text(ctx, target_of(dev), text, stroke, ctm, cs, color, alpha, params);
    record(ctx, dev, [&](Recorder* r) {
        float rgb[3] = {0, 0, 0};
        const bool known = to_rgb(ctx, cs, color, rgb);
        // Stroked text is recorded in fill mode, and so also yields block-glyph bars.
        record_text(ctx, r, text, ctm, TextMode::fill, known ? rgb : nullptr, alpha);
    });
}

void on_clip_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect scissor) {
    fz_clip_text(ctx, target_of(dev), text, ctm, scissor);
    record(ctx, dev, [&](Recorder* r) {
        // A clip by text paints nothing until something is painted inside it; then add_paint turns
        // this item to fill.
        record_text(ctx, r, text, ctm, TextMode::clip_only, nullptr, 1);
        const fz_rect box = fz_bound_text(ctx, text, nullptr, ctm);
        // The item record_text has just added, which push_clip ties to the clip.
        const int item = static_cast<int>(r->page.texts.size()) - 1;
        guarded_callback(ctx, r->failure, [&] { r->push_clip(rect_of(box), true, item); });
    });
}

void on_clip_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                         fz_matrix ctm, fz_rect scissor) {
    fz_clip_stroke_text(ctx, target_of(dev), text, stroke, ctm, scissor);
    record(ctx, dev, [&](Recorder* r) {
        record_text(ctx, r, text, ctm, TextMode::clip_only, nullptr, 1);
        const fz_rect box = fz_bound_text(ctx, text, stroke, ctm);
        const int item = static_cast<int>(r->page.texts.size()) - 1;
        guarded_callback(ctx, r->failure, [&] { r->push_clip(rect_of(box), true, item); });
    });
}

void on_ignore_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
    fz_ignore_text(ctx, target_of(dev), text, ctm);
    // Text passed to ignore_text is recorded as invisible, with no colour and alpha 1.
    record(ctx, dev, [&](Recorder* r) { record_text(ctx, r, text, ctm, TextMode::invisible, nullptr, 1); });
}

void on_fill_shade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha,
                   fz_color_params params) {
    fz_fill_shade(ctx, target_of(dev), shade, ctm, alpha, params);
    record(ctx, dev, [&](Recorder* r) {
        // Shadings record no colour; their box is taken as exact.
        const fz_rect box = fz_bound_shade(ctx, shade, ctm);
        guarded_callback(ctx, r->failure, [&] {
            if (r->hidden_context(false)) return;
            r->add_paint(PaintKind::shading, rect_of(box), true, r->opaque(alpha), std::nullopt);
        });
    });
}

// True for scaling and flipping, and for quarter turns that swap the axes; the image's box is then
// exactly its transformed unit square.
bool axis_aligned(fz_matrix m) { return (m.b == 0 && m.c == 0) || (m.a == 0 && m.d == 0); }

void on_fill_image(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha,
                   fz_color_params params) {
    fz_fill_image(ctx, target_of(dev), image, ctm, alpha, params);
    record(ctx, dev, [&](Recorder* r) {
        // An image fills the unit square under ctm.
        const fz_rect box = fz_transform_rect(fz_unit_rect, ctm);
        // An image with a mask, a colour key or a stencil shows what lies under it.
        const bool solid = !image->mask && !image->use_colorkey && !image->imagemask;
        guarded_callback(ctx, r->failure, [&] {
            if (r->hidden_context(false)) return;
            r->add_paint(PaintKind::image, rect_of(box), axis_aligned(ctm), solid && r->opaque(alpha), std::nullopt);
        });
    });
}

void on_fill_image_mask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_colorspace* cs,
                        const float* color, float alpha, fz_color_params params) {
    fz_fill_image_mask(ctx, target_of(dev), image, ctm, cs, color, alpha, params);
    record(ctx, dev, [&](Recorder* r) {
        const fz_rect box = fz_transform_rect(fz_unit_rect, ctm);
        guarded_callback(ctx, r->failure, [&] {
            if (r->hidden_context(false)) return;
            // An image mask paints only its stencil pixels, so it is never exact or opaque.
            r->add_paint(PaintKind::image_mask, rect_of(box), false, false, std::nullopt);
        });
    });
}

void on_clip_image_mask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_rect scissor) {
    fz_clip_image_mask(ctx, target_of(dev), image, ctm, scissor);
    record(ctx, dev, [&](Recorder* r) {
        const fz_rect box = fz_transform_rect(fz_unit_rect, ctm);
        // A clip by an image mask is always a shape.
        guarded_callback(ctx, r->failure, [&] { r->push_clip(rect_of(box), true); });
    });
}

void on_pop_clip(fz_context* ctx, fz_device* dev) {
    fz_pop_clip(ctx, target_of(dev));
    // pop_clip closes a clip or a finished mask alike, popping whatever is on top.
    record(ctx, dev, [&](Recorder* r) { guarded_callback(ctx, r->failure, [&] { r->pop(); }); });
}

void on_begin_mask(fz_context* ctx, fz_device* dev, fz_rect area, int luminosity, fz_colorspace* cs, const float* bc,
                   fz_color_params params) {
    fz_begin_mask(ctx, target_of(dev), area, luminosity, cs, bc, params);
    record(ctx, dev, [&](Recorder* r) {
        float rgb[3] = {0, 0, 0};
        const bool known = to_rgb(ctx, cs, bc, rgb);
        // A backdrop of unknown colour is taken as black.
        guarded_callback(ctx, r->failure, [&] { r->begin_mask(luminosity != 0, !known || is_dark(rgb)); });
    });
}

void on_end_mask(fz_context* ctx, fz_device* dev) {
    fz_end_mask(ctx, target_of(dev));
    record(ctx, dev, [&](Recorder* r) { guarded_callback(ctx, r->failure, [&] { r->end_mask(); }); });
}

void on_begin_group(fz_context* ctx, fz_device* dev, fz_rect area, fz_colorspace* cs, int isolated, int knockout,
                    int blendmode, float alpha) {
    fz_begin_group(ctx, target_of(dev), area, cs, isolated, knockout, blendmode, alpha);
    record(ctx, dev, [&](Recorder* r) {
        // The group's alpha and blend mode apply to everything until the matching end_group.
        guarded_callback(ctx, r->failure, [&] { r->begin_group(alpha, blendmode); });
    });
}

void on_end_group(fz_context* ctx, fz_device* dev) {
    fz_end_group(ctx, target_of(dev));
    record(ctx, dev, [&](Recorder* r) { guarded_callback(ctx, r->failure, [&] { r->pop(); }); });
}

int on_begin_tile(fz_context* ctx, fz_device* dev, fz_rect area, fz_rect view, float xstep, float ystep, fz_matrix ctm,
                  int id) {
    // The target's answer is returned unchanged, so the interpreter acts as it would with the list
    // device alone.
    const int cached = fz_begin_tile_id(ctx, target_of(dev), area, view, xstep, ystep, ctm, id);
    record(ctx, dev, [&](Recorder* r) {
        guarded_callback(ctx, r->failure, [&] {
            // The cell is repeated over the clip in force, which is the area it fills.
            if (!r->hidden_context(false))
                r->add_paint(PaintKind::pattern, r->state().clip.value_or(rect_of(area)), false, false, std::nullopt);
            // Pushed even when the pattern paint was hidden, so the matching end_tile pops this
            // entry.
            r->begin_tile();
        });
    });
    return cached;
}

void on_end_tile(fz_context* ctx, fz_device* dev) {
    fz_end_tile(ctx, target_of(dev));
    record(ctx, dev, [&](Recorder* r) { guarded_callback(ctx, r->failure, [&] { r->pop(); }); });
}

void on_render_flags(fz_context* ctx, fz_device* dev, int set, int clear) {
    // Forwarded only; render flags change nothing in the record.
    fz_render_flags(ctx, target_of(dev), set, clear);
}

void on_set_default_colorspaces(fz_context* ctx, fz_device* dev, fz_default_colorspaces* colorspaces) {
    fz_set_default_colorspaces(ctx, target_of(dev), colorspaces);
}

void on_begin_layer(fz_context* ctx, fz_device* dev, const char* name) { fz_begin_layer(ctx, target_of(dev), name); }

void on_end_layer(fz_context* ctx, fz_device* dev) { fz_end_layer(ctx, target_of(dev)); }

// Only the callbacks set here are intercepted; the Recorder is borrowed.
fz_device* new_recorder_device(fz_context* ctx, Recorder* recorder, fz_device* target) {
    RecorderDevice* dev = fz_new_derived_device(ctx, RecorderDevice);
    dev->super.fill_path = on_fill_path;
    dev->super.stroke_path = on_stroke_path;
    dev->super.clip_path = on_clip_path;
    dev->super.clip_stroke_path = on_clip_stroke_path;
    dev->super.fill_text = on_fill_text;
    dev->super.stroke_text = on_stroke_text;
    dev->super.clip_text = on_clip_text;
    dev->super.clip_stroke_text = on_clip_stroke_text;
    dev->super.ignore_text = on_ignore_text;
    dev->super.fill_shade = on_fill_shade;
    dev->super.fill_image = on_fill_image;
    dev->super.fill_image_mask = on_fill_image_mask;
    dev->super.clip_image_mask = on_clip_image_mask;
    dev->super.pop_clip = on_pop_clip;
    dev->super.begin_mask = on_begin_mask;
    dev->super.end_mask = on_end_mask;
    dev->super.begin_group = on_begin_group;
    dev->super.end_group = on_end_group;
    dev->super.begin_tile = on_begin_tile;
    dev->super.end_tile = on_end_tile;
    dev->super.render_flags = on_render_flags;
    dev->super.set_default_colorspaces = on_set_default_colorspaces;
    dev->super.begin_layer = on_begin_layer;
    dev->super.end_layer = on_end_layer;
    dev->recorder = recorder;
    dev->target = target;
    return &dev->super;
}

}  // namespace

// Locals are destroyed in reverse order, so the recorder device goes before the Recorder it points
// to, and the list device before the list.
DisplayList record_page(fz_context* ctx, fz_page* page, PagePaint& paint) {
    const fz_rect bounds = guarded_call(ctx, [&] { return fz_bound_page(ctx, page); });
    DisplayList result(ctx, guarded_call(ctx, [&] { return fz_new_display_list(ctx, bounds); }));
    fz_display_list* list = result.get();
    const OwnedDevice list_dev(ctx, guarded_call(ctx, [&] { return fz_new_list_device(ctx, list); }));
    Recorder recorder(bounds, paint);
    fz_device* target = list_dev.get();
    const OwnedDevice dev(ctx, guarded_call(ctx, [&] { return new_recorder_device(ctx, &recorder, target); }));
    fz_device* d = dev.get();
    // The recorder device is closed before the list device it forwards to.
    fz_try(ctx) {
        fz_run_page(ctx, page, d, fz_identity, nullptr);
        fz_close_device(ctx, d);
        fz_close_device(ctx, target);
    }
    fz_catch(ctx) {
        // A C++ exception stored during recording is rethrown in preference to the MuPDF error.
        if (recorder.failure) std::rethrow_exception(recorder.failure);
        throw_caught(ctx);
    }
    // Checked again after a normal run: a stored exception still means the run failed.
    if (recorder.failure) std::rethrow_exception(recorder.failure);
    return result;
}

}  // namespace lumivex::mu
