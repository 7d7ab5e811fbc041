#include "trevalo_pdf/visibility_checks.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string_view>
#include <utility>

#include "trevalo_pdf/number_format.h"
#include "trevalo_pdf/text_util.h"
#include "trevalo_pdf/unicode_tags.h"

namespace lumivex {

namespace {

constexpr std::string_view EXEMPT_PREFIX = "Testovaci PDF";

// A glyph is cut away when less than this share of its ink lies inside the
// clip in force (the clip is known by its box, which is never smaller than
// the clip itself, so the rule errs towards "visible").
constexpr double CLIP_VISIBLE_SHARE = 0.2;
// A later paint hides a glyph, and an earlier one is its background, when it
// covers this share of the glyph's ink box.
constexpr double COVER_SHARE = 0.95;
// Text squeezed in one direction to below this share of the other (Tz 1, a
// flat text matrix) leaves no readable shape. The ink itself is not held to
// such a ratio: dashes and rules are thin by design.
constexpr double NO_SHAPE_SQUEEZE = 0.05;
// Ink smaller than this share of the em both ways is no shape either (the
// smallest ordinary glyph, a period, is about a tenth of the em).
constexpr double NO_SHAPE_INK = 0.02;
// A span finding is contradicted when its text is visible with at least the
// contrast asked of graphical objects (WCAG 1.4.11).
constexpr double PLAINLY_VISIBLE_RATIO = 3.0;
// An image covering this share of the page is a page-sized image (a scan).
constexpr double PAGE_IMAGE_SHARE = 0.9;
// Hidden text of a single character carries no message; such spans are
// mostly glyphs a damaged font subset lost.
constexpr int MIN_HIDDEN_CHARACTERS = 2;
// Most background renders per page: a page full of text over pictures is
// judged on its first spans only, so the time stays bounded.
constexpr int MAX_SAMPLES_PER_PAGE = 64;

constexpr const char* KIND_INVISIBLE_MODE = "invisible_mode";
constexpr const char* KIND_CLIPPED = "clipped";
constexpr const char* KIND_COVERED_LATER = "covered_later";
constexpr const char* KIND_LOW_CONTRAST = "low_contrast";
constexpr const char* KIND_TRANSPARENT = "transparent";
constexpr const char* KIND_NO_GLYPH_SHAPE = "no_glyph_shape";
constexpr const char* KIND_SWITCHED_OFF_LAYER = "switched_off_layer";
constexpr const char* KIND_VISIBLE_DESPITE_FINDINGS = "visible_despite_findings";
constexpr const char* KIND_OCR_LAYER = "ocr_layer";
constexpr const char* KIND_UNICODE_TAGS = "unicode_tags";

// Glyph verdicts, most decisive first; a span takes its glyphs' commonest.
enum class Verdict : std::uint8_t {
    invisible_mode,
    transparent,
    no_glyph_shape,
    clipped,
    covered_later,
    low_contrast,
    visible,
};
constexpr std::size_t HIDDEN_VERDICTS = 6;

struct VerdictInfo {
    const char* kind;
    const char* head;
};

constexpr VerdictInfo VERDICTS[HIDDEN_VERDICTS] = {
    {KIND_INVISIBLE_MODE, "[!] Nalezen skrytý text (neviditelný režim vykreslení):"},
    {KIND_TRANSPARENT, "[!] Nalezen skrytý text (průhledný):"},
    {KIND_NO_GLYPH_SHAPE, "[!] Nalezen skrytý text (znaky bez viditelného tvaru):"},
    {KIND_CLIPPED, "[!] Nalezen skrytý text (mimo ořezovou cestu):"},
    {KIND_COVERED_LATER, "[!] Nalezen skrytý text (překrytý později kresleným obsahem):"},
    {KIND_LOW_CONTRAST, "[!] Nalezen skrytý text (splývá s pozadím):"},
};

bool contradictable(const std::string& kind) { return rendering_can_contradict(kind); }

std::uint64_t origin_key(CharOrigin o) {
    return (std::uint64_t{std::bit_cast<std::uint32_t>(o.x)} << 32) | std::bit_cast<std::uint32_t>(o.y);
}

// Characters that carry no text for a reader or a program (a glyph MuPDF
// could not map, controls, private-use symbols of icon fonts) are not
// judged: their glyphs are often empty on ordinary pages.
bool judged_character(char32_t cp) {
    return !is_white_space(cp) && cp >= 0x20 && cp != 0x7F && cp != 0xFFFD && !(cp >= 0xE000 && cp <= 0xF8FF);
}

double share_covered(const Rect& by, const Rect& box) {
    const double area = box.area();
    return area > 0 ? by.overlap(box).area() / area : 0.0;
}

double linear_channel(double c) {
    c = std::clamp(c, 0.0, 1.0);
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const RgbColor& c) {
    return 0.2126 * linear_channel(c[0]) + 0.7152 * linear_channel(c[1]) + 0.0722 * linear_channel(c[2]);
}

// A coarse grid over the paints, so that a glyph is compared only with the
// paints that can reach it. Paints spread over many cells are kept apart.
class PaintGrid {
public:
    PaintGrid(const std::vector<Paint>& paints, const Rect& page_box) : paints_(paints) {
        origin_x_ = page_box.x0;
        origin_y_ = page_box.y0;
        cell_w_ = std::max(page_box.width() / COLS, 1.0);
        cell_h_ = std::max(page_box.height() / ROWS, 1.0);
        // Two passes over the paints fill one flat array, cell after cell.
        start_.assign(COLS * ROWS + 1, 0);
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                for (std::size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
                items_.resize(start_.back());
                fill_ = start_;
            }
            for (std::uint32_t i = 0; i < paints.size(); ++i) {
                const Rect& a = paints[i].area;
                if (!a.is_finite() || a.area() <= 0) continue;
                const auto [c0, c1, r0, r1] = range(a);
                if ((c1 - c0 + 1) * (r1 - r0 + 1) > MAX_CELLS) {
                    if (pass == 0) wide_.push_back(i);
                    continue;
                }
                for (std::size_t r = r0; r <= r1; ++r) {
                    for (std::size_t c = c0; c <= c1; ++c) {
                        if (pass == 0)
                            ++start_[r * COLS + c + 1];
                        else
                            items_[fill_[r * COLS + c]++] = i;
                    }
                }
            }
        }
    }

    /// Calls `f(paint)` for every paint that can intersect `box`, in no
    /// particular order and possibly more than once.
    template <typename F>
    void for_each_near(const Rect& box, const F& f) const {
        for (const std::uint32_t i : wide_) f(paints_[i]);
        if (!box.is_finite()) return;
        const auto [c0, c1, r0, r1] = range(box);
        for (std::size_t r = r0; r <= r1; ++r)
            for (std::size_t c = c0; c <= c1; ++c)
                for (std::uint32_t k = start_[r * COLS + c]; k < start_[r * COLS + c + 1]; ++k) f(paints_[items_[k]]);
    }

private:
    static constexpr std::size_t COLS = 16;
    static constexpr std::size_t ROWS = 16;
    static constexpr std::size_t MAX_CELLS = 16;

    struct Range {
        std::size_t c0, c1, r0, r1;
    };
    std::size_t cell(double v, double origin, double size, std::size_t count) const {
        const double k = std::floor((v - origin) / size);
        if (!(k > 0)) return 0;
        return k >= static_cast<double>(count - 1) ? count - 1 : static_cast<std::size_t>(k);
    }
    Range range(const Rect& r) const {
        return {cell(r.x0, origin_x_, cell_w_, COLS), cell(r.x1, origin_x_, cell_w_, COLS),
                cell(r.y0, origin_y_, cell_h_, ROWS), cell(r.y1, origin_y_, cell_h_, ROWS)};
    }

    const std::vector<Paint>& paints_;
    double origin_x_ = 0, origin_y_ = 0, cell_w_ = 1, cell_h_ = 1;
    std::vector<std::uint32_t> start_;  // per cell: where its paints begin in items_
    std::vector<std::uint32_t> fill_;
    std::vector<std::uint32_t> items_;
    std::vector<std::uint32_t> wide_;
};

// The glyphs painted at each origin, found in constant time: an open-
// addressing table from origin to the first glyph there, and a chain through
// the rest in painting order.
class OriginIndex {
public:
    explicit OriginIndex(const std::vector<GlyphPaint>& glyphs) {
        std::size_t capacity = 16;
        while (capacity < glyphs.size() * 2) capacity *= 2;
        slots_.assign(capacity, Slot{});
        mask_ = capacity - 1;
        next_.assign(glyphs.size(), NONE);
        // Backwards, so that each chain comes out in painting order.
        for (std::size_t i = glyphs.size(); i-- > 0;) {
            Slot& slot = find(origin_key(glyphs[i].origin));
            next_[i] = slot.first;
            slot.first = static_cast<std::uint32_t>(i);
        }
    }

    /// Calls `f(glyph_index)` for every glyph painted at `o`, in painting order.
    template <typename F>
    void for_each_at(CharOrigin o, const F& f) const {
        for (std::uint32_t g = lookup(origin_key(o)); g != NONE; g = next_[g]) f(g);
    }
    bool contains(CharOrigin o) const { return lookup(origin_key(o)) != NONE; }

private:
    static constexpr std::uint32_t NONE = ~std::uint32_t{0};
    struct Slot {
        std::uint64_t key = 0;
        std::uint32_t first = NONE;  // NONE: the slot is free
    };

    std::size_t home(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) & mask_;
    }
    Slot& find(std::uint64_t key) {
        std::size_t h = home(key);
        while (slots_[h].first != NONE && slots_[h].key != key) h = (h + 1) & mask_;
        slots_[h].key = key;
        return slots_[h];
    }
    std::uint32_t lookup(std::uint64_t key) const {
        for (std::size_t h = home(key);; h = (h + 1) & mask_) {
            const Slot& s = slots_[h];
            if (s.first == NONE) return NONE;
            if (s.key == key) return s.first;
        }
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::vector<std::uint32_t> next_;  // per glyph: the next glyph at its origin
};

struct SpanJudgement {
    bool judged = false;           // at least one glyph of the span was found
    std::optional<Verdict> hidden; // set when every glyph is hidden
    double contrast = 0;           // for low_contrast: the span's contrast
    bool plainly_visible = false;
};

class Judge {
public:
    explicit Judge(const VisibilityInput& in)
        : in_(in), paint_(*in.paint), grid_(paint_.paints, in.page_box), by_origin_(paint_.glyphs) {
        extracted_.assign(paint_.glyphs.size(), 0);
        for (const Paint& p : paint_.paints) {
            page_image_ = page_image_ || is_page_image(p);
            if (p.opaque && p.exact) last_cover_ = std::max(last_cover_, p.order + 1);
        }
    }

    bool page_image() const { return page_image_; }

    /// Text items none of whose characters the extraction delivered (MuPDF
    /// leaves out text cut away by a clip, for one), judged from their
    /// glyphs alone: the item's text and the verdict when every glyph is
    /// hidden.
    template <typename F>
    void for_each_unextracted_hidden_item(const F& f) const {
        std::size_t g = 0;
        while (g < paint_.glyphs.size()) {
            const std::uint32_t text = paint_.glyphs[g].text;
            std::size_t end = g;
            while (end < paint_.glyphs.size() && paint_.glyphs[end].text == text) ++end;
            judge_item(g, end, f);
            g = end;
        }
    }
    bool paints(CharOrigin o) const { return by_origin_.contains(o); }

    SpanJudgement judge(const Span& span, const std::vector<CharOrigin>& origins) {
        SpanJudgement result;
        std::array<int, HIDDEN_VERDICTS + 1> counts{};
        Rect ink{};
        bool have_ink = false;
        std::optional<std::size_t> order;
        const TextPaint* text = nullptr;
        std::size_t index = 0;
        for (std::size_t pos = 0; pos < span.text.size() && index < origins.size(); ++index) {
            const Utf8Char ch = decode_utf8_at(span.text, pos);
            pos += ch.length;
            const bool judged = judged_character(ch.cp);
            // The same glyph may be painted more than once (fill and clip,
            // fake bold): it is as visible as its most visible painting.
            Verdict best = Verdict::invisible_mode;
            const GlyphPaint* best_glyph = nullptr;
            by_origin_.for_each_at(origins[index], [&](std::uint32_t g) {
                extracted_[g] = 1;
                if (!judged) return;
                const GlyphPaint& glyph = paint_.glyphs[g];
                const Verdict v = judge_glyph(glyph);
                if (!best_glyph || v > best) {
                    best = v;
                    best_glyph = &glyph;
                }
            });
            if (!best_glyph) continue;
            ++counts[static_cast<std::size_t>(best)];
            if (best == Verdict::visible) {
                ink = have_ink ? union_of(ink, best_glyph->ink) : best_glyph->ink;
                have_ink = true;
                text = &paint_.texts[best_glyph->text];
                order = text->order;
            }
        }
        int total = 0;
        for (int c : counts) total += c;
        if (total == 0) return result;
        result.judged = true;

        // The glyphs still visible are judged together against what lies
        // under them.
        std::optional<double> contrast;
        if (have_ink && text) contrast = span_contrast(*text, *order, ink);
        if (contrast && *contrast < LOW_CONTRAST_RATIO) {
            counts[static_cast<std::size_t>(Verdict::low_contrast)] += counts[static_cast<std::size_t>(Verdict::visible)];
            counts[static_cast<std::size_t>(Verdict::visible)] = 0;
            result.contrast = *contrast;
        }
        if (counts[static_cast<std::size_t>(Verdict::visible)] == 0 && total >= MIN_HIDDEN_CHARACTERS) {
            std::size_t best = 0;
            for (std::size_t v = 1; v < HIDDEN_VERDICTS; ++v)
                if (counts[v] > counts[best]) best = v;
            result.hidden = static_cast<Verdict>(best);
        } else if (counts[static_cast<std::size_t>(Verdict::visible)] == total) {
            result.plainly_visible = contrast && *contrast >= PLAINLY_VISIBLE_RATIO;
        }
        return result;
    }

private:
    template <typename F>
    void judge_item(std::size_t first, std::size_t end, const F& f) const {
        std::array<int, HIDDEN_VERDICTS + 1> counts{};
        std::string text;
        Rect box{};
        bool have_box = false;
        for (std::size_t i = first; i < end; ++i) {
            const GlyphPaint& glyph = paint_.glyphs[i];
            if (extracted_[i]) return;
            if (glyph.unicode == 0) continue;
            append_utf8(text, glyph.unicode);
            if (!judged_character(glyph.unicode)) continue;
            // Another painting at the same place may show the glyph.
            Verdict best = Verdict::invisible_mode;
            by_origin_.for_each_at(glyph.origin,
                                   [&](std::uint32_t g) { best = std::max(best, judge_glyph(paint_.glyphs[g])); });
            if (best == Verdict::visible) return;
            ++counts[static_cast<std::size_t>(best)];
            const Rect at{glyph.origin.x, glyph.origin.y, glyph.origin.x, glyph.origin.y};
            box = have_box ? union_of(box, at) : at;
            have_box = true;
        }
        int total = 0;
        for (int c : counts) total += c;
        if (!have_box || total < MIN_HIDDEN_CHARACTERS) return;
        std::size_t best = 0;
        for (std::size_t v = 1; v < HIDDEN_VERDICTS; ++v)
            if (counts[v] > counts[best]) best = v;
        f(text, static_cast<Verdict>(best), box);
    }

    // A scan: invisible text over it or under it is the scan's text layer,
    // put there so the page can be searched. Text painted in the open and
    // then covered by such an image is hidden like text under any picture.
    bool is_page_image(const Paint& p) const {
        return p.kind == PaintKind::image && share_covered(p.area, in_.page_box) >= PAGE_IMAGE_SHARE;
    }

    static Rect union_of(const Rect& a, const Rect& b) {
        return Rect{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
    }

    Verdict judge_glyph(const GlyphPaint& g) const {
        const TextPaint& t = paint_.texts[g.text];
        if (t.mode != TextMode::fill) return Verdict::invisible_mode;
        if (t.masked_out || t.alpha < TRANSPARENT_ALPHA) return Verdict::transparent;
        if (!g.ink.is_finite() || g.ink.area() <= 0 || g.squeeze < NO_SHAPE_SQUEEZE ||
            std::max(g.ink.width(), g.ink.height()) < NO_SHAPE_INK * g.em)
            return Verdict::no_glyph_shape;
        if (t.clip && share_covered(*t.clip, g.ink) < CLIP_VISIBLE_SHARE) return Verdict::clipped;
        bool covered = false;
        if (t.order >= last_cover_) return Verdict::visible;  // nothing that can hide it comes later
        grid_.for_each_near(g.ink, [&](const Paint& p) {
            if (!covered && p.order > t.order && p.opaque && p.exact &&
                share_covered(p.area, g.ink) >= COVER_SHARE)
                covered = true;
        });
        return covered ? Verdict::covered_later : Verdict::visible;
    }

    // The contrast of the text against the last paint under all of `ink`
    // before the text; the page is white where nothing was painted.
    std::optional<double> span_contrast(const TextPaint& text, std::size_t order, const Rect& ink) {
        if (!text.color_known) return std::nullopt;
        const Paint* under = nullptr;
        grid_.for_each_near(ink, [&](const Paint& p) {
            if (p.order < order && (!under || p.order > under->order) && share_covered(p.area, ink) >= COVER_SHARE)
                under = &p;
        });
        RgbColor background{1, 1, 1};
        // With nothing painted under it the text has no backdrop to blend
        // with and shows its own colour.
        RgbColor shown = text.color;
        if (under) {
            if (under->exact && under->opaque && under->color) {
                background = *under->color;
            } else {
                if (!in_.sampler || samples_ >= MAX_SAMPLES_PER_PAGE) return std::nullopt;
                ++samples_;
                const std::optional<RgbColor> sampled = in_.sampler->sample(ink);
                if (!sampled) return std::nullopt;
                background = *sampled;
            }
            shown = blend_color(text.blend, background, text.color);
        }
        return contrast_ratio(shown, background);
    }

    const VisibilityInput& in_;
    const PagePaint& paint_;
    PaintGrid grid_;
    OriginIndex by_origin_;
    std::vector<std::uint8_t> extracted_; // per glyph: a character of the extraction lies on it
    bool page_image_ = false;
    std::size_t last_cover_ = 0;  // one past the order of the last opaque, exact paint
    int samples_ = 0;
};

std::string text_line(std::string_view text) {
    std::string line = "    Text: '";
    line += text;
    line += '\'';
    return line;
}

template <typename F>
void for_each_span(const std::vector<TextBlock>& blocks, const SpanOrigins& origins, const F& f) {
    std::size_t n = 0;
    static const std::vector<CharOrigin> NONE;
    for (const TextBlock& block : blocks) {
        for (const TextLine& line : block.lines) {
            for (const Span& span : line.spans) {
                const std::vector<CharOrigin>& o = n < origins.size() ? origins[n] : NONE;
                ++n;
                if (block.type == 0) f(span, o);
            }
        }
    }
}

// The scanner's text and ours agree in at least their first two thirds (and
// four bytes): an escape or a split literal makes them differ further on.
bool same_beginning(std::string_view a, std::string_view b) {
    const std::size_t shorter = std::min(a.size(), b.size());
    std::size_t common = 0;
    while (common < shorter && a[common] == b[common]) ++common;
    return common >= 4 && common * 3 >= shorter * 2;
}

bool exempt(std::string_view text) { return text.empty() || text.starts_with(EXEMPT_PREFIX); }

}  // namespace

double contrast_ratio(const RgbColor& a, const RgbColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::vector<VisibilityRecord> check_visibility(const VisibilityInput& in) {
    std::vector<VisibilityRecord> records;
    if (!in.blocks || !in.origins || !in.paint || !in.paint->complete) return records;
    // What this stage reported itself; few texts, as hidden text is rare.
    std::vector<std::string> reported;

    // A line of a longer text an earlier finding named (a form field's value,
    // an annotation's note) counts as reported too.
    const auto already_reported = [&](std::string_view text) {
        if (std::find(reported.begin(), reported.end(), text) != reported.end()) return true;
        if (!in.reported_texts) return false;
        for (const std::string& earlier : *in.reported_texts) {
            if (earlier == text) return true;
            if (text.size() >= 8 && earlier.find(text) != std::string::npos) return true;
        }
        return false;
    };
    const auto found_by_scanner = [&](std::string_view text) {
        if (!in.mode3_texts) return false;
        for (const std::string& t : *in.mode3_texts) {
            // Two-byte font codes reach the pattern's text with a NUL before
            // each ASCII letter; without them it reads as the extracted text.
            std::string readable = t;
            std::erase(readable, '\0');
            if (same_beginning(trim(readable), text)) return true;
        }
        return false;
    };

    Judge judge(in);
    bool scan_text = false;
    // The spans shown plainly, by text and box, when findings may be contradicted.
    using ShownSpan = std::pair<std::string_view, std::array<double, 4>>;
    const bool may_contradict = in.span_findings && !in.span_findings->empty();
    std::vector<ShownSpan> visible_spans;
    for_each_span(*in.blocks, *in.origins, [&](const Span& span, const std::vector<CharOrigin>& origins) {
        const std::string_view text = trim(span.text);
        if (exempt(text)) return;
        // A message in tag characters is reported as the text it spells; a
        // span of nothing else has no other text to judge.
        const std::string spelled = text_spelled_by_tags(text);
        const std::string_view message = trim(spelled);
        if (utf8_length(message) >= MIN_HIDDEN_CHARACTERS && !already_reported(message)) {
            reported.emplace_back(message);
            records.push_back(VisibilityRecord{false, KIND_UNICODE_TAGS,
                                               "[!] Nalezen skrytý text (neviditelné znaky Unicode):",
                                               {text_line(message)}, std::string(message), span.bbox});
        }
        const SpanJudgement j = judge.judge(span, origins);
        if (!spelled.empty() && is_blank(without_tag_characters(text))) return;
        // (A box with NaN in it would break the sorted look-up; no finding matches it.)
        if (j.plainly_visible && may_contradict && span.bbox.is_finite()) {
            const Rect& b = span.bbox;
            visible_spans.emplace_back(text, std::array<double, 4>{b.x0, b.y0, b.x1, b.y1});
        }
        if (!j.hidden) return;
        if (*j.hidden == Verdict::invisible_mode && judge.page_image()) {
            scan_text = true;
            return;
        }
        if (already_reported(text) || (*j.hidden == Verdict::invisible_mode && found_by_scanner(text))) return;
        reported.emplace_back(text);
        const VerdictInfo& info = VERDICTS[static_cast<std::size_t>(*j.hidden)];
        std::string detail = text_line(text);
        if (*j.hidden == Verdict::low_contrast) detail += " (kontrast " + format_fixed2(j.contrast) + ":1)";
        records.push_back(VisibilityRecord{false, info.kind, info.head, {std::move(detail)}, std::string(text), span.bbox});
    });

    judge.for_each_unextracted_hidden_item([&](const std::string& item_text, Verdict verdict, const Rect& box) {
        const std::string_view text = trim(item_text);
        if (exempt(text) || already_reported(text)) return;
        if (verdict == Verdict::invisible_mode && found_by_scanner(text)) return;
        if (verdict == Verdict::invisible_mode && judge.page_image()) {
            scan_text = true;
            return;
        }
        reported.emplace_back(text);
        const VerdictInfo& info = VERDICTS[static_cast<std::size_t>(verdict)];
        records.push_back(VisibilityRecord{false, info.kind, info.head, {text_line(text)}, std::string(text), box});
    });

    if (in.all_layers_blocks && in.all_layers_origins) {
        for_each_span(*in.all_layers_blocks, *in.all_layers_origins,
                      [&](const Span& span, const std::vector<CharOrigin>& origins) {
                          const std::string_view text = trim(span.text);
                          if (exempt(text) || already_reported(text)) return;
                          int judged = 0;
                          std::size_t index = 0;
                          for (std::size_t pos = 0; pos < span.text.size() && index < origins.size(); ++index) {
                              const Utf8Char ch = decode_utf8_at(span.text, pos);
                              pos += ch.length;
                              if (!judged_character(ch.cp)) continue;
                              if (judge.paints(origins[index])) return;  // the normal run paints it
                              ++judged;
                          }
                          if (judged < MIN_HIDDEN_CHARACTERS) return;
                          reported.emplace_back(text);
                          records.push_back(VisibilityRecord{false, KIND_SWITCHED_OFF_LAYER,
                                                             "[!] Nalezen skrytý text (ve vypnuté vrstvě):",
                                                             {text_line(text)}, std::string(text), span.bbox});
                      });
    }

    if (may_contradict) {
        std::sort(visible_spans.begin(), visible_spans.end());
        int contradicted = 0;
        std::vector<Rect> shown;
        for (const SpanFindingRef& f : *in.span_findings) {
            if (!contradictable(f.kind)) continue;
            const Rect& b = f.rect;
            const ShownSpan key{f.text, {b.x0, b.y0, b.x1, b.y1}};
            if (!std::binary_search(visible_spans.begin(), visible_spans.end(), key)) continue;
            ++contradicted;
            if (shown.empty() || !(shown.back() == b)) shown.push_back(b);
        }
        if (contradicted > 0) {
            records.push_back(VisibilityRecord{
                true, KIND_VISIBLE_DESPITE_FINDINGS,
                "INFO: Na vykreslené stránce je zřetelně vidět text " + std::to_string(contradicted) + " z " +
                    std::to_string(in.span_findings->size()) +
                    " nálezů této strany (tvary pod textem nebo světlý text na tmavém pozadí).",
                {}, "", std::nullopt, std::move(shown)});
        }
    }
    if (scan_text) {
        records.push_back(VisibilityRecord{
            true, KIND_OCR_LAYER,
            "INFO: Text v neviditelném režimu leží nad obrázkem celé stránky (pravděpodobně textová vrstva skenu).",
            {}, "", std::nullopt});
    }
    return records;
}

bool rendering_can_contradict(std::string_view kind) {
    // Findings about shapes near or over the text, and light text (which may
    // stand on a dark background).
    return kind == "covered" || kind == "same_color" || kind == "near_shape" || kind == "light_text";
}

}  // namespace lumivex
