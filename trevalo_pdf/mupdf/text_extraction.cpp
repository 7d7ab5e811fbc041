#include "trevalo_pdf/mupdf/text_extraction.h"

#include <cfloat>
#include <cstring>

#include "trevalo_pdf/mupdf/display_list.h"
#include "trevalo_pdf/mupdf/guard.h"
#include "trevalo_pdf/text_util.h"

namespace lumivex::mu {

namespace {

constexpr int TEXT_FLAGS = FZ_STEXT_PRESERVE_LIGATURES | FZ_STEXT_PRESERVE_WHITESPACE | FZ_STEXT_DEHYPHENATE;

// Style flags of a character, as the span key uses them.
constexpr int SUPERSCRIPT = 1;
constexpr int ITALIC = 2;
constexpr int SERIF = 4;
constexpr int MONOSPACED = 8;
constexpr int BOLD = 16;

OwnedTextPage new_text_page(fz_context* ctx, fz_display_list* list, fz_rect box) {
    fz_stext_options options;
    std::memset(&options, 0, sizeof options);
    options.flags = TEXT_FLAGS;
    OwnedTextPage page(ctx, guarded_call(ctx, [&] { return fz_new_stext_page(ctx, box); }));
    fz_stext_page* raw = page.get();
    const OwnedDevice dev(ctx, guarded_call(ctx, [&] { return fz_new_stext_device(ctx, raw, &options); }));
    replay(ctx, list, dev.get(), nullptr);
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

// What the span grouping and the character boxes need of a font.
struct FontFacts {
    int flags = 0;  // style flags of the font itself
    float ascender = 0;
    float descender = 0;
    const char* name = nullptr;
};

FontFacts font_facts(fz_context* ctx, fz_font* font) {
    FontFacts facts;
    if (fz_font_is_italic(ctx, font)) facts.flags |= ITALIC;
    if (fz_font_is_serif(ctx, font)) facts.flags |= SERIF;
    if (fz_font_is_monospaced(ctx, font)) facts.flags |= MONOSPACED;
    if (fz_font_is_bold(ctx, font)) facts.flags |= BOLD;
    facts.ascender = fz_font_ascender(ctx, font);
    facts.descender = fz_font_descender(ctx, font);
    facts.name = font_name_without_subset(ctx, font);
    return facts;
}

int style_flags(const fz_stext_line* line, const fz_stext_char* ch, const FontFacts& font) {
    int flags = font.flags;
    if (line->wmode == 0 && line->dir.x == 1 && line->dir.y == 0 &&
        ch->origin.y < line->first_char->origin.y - ch->size * 0.1f)
        flags |= SUPERSCRIPT;
    return flags;
}

// The character's box: its quad, except on horizontal lines whose font has
// an ascender-to-descender height below one em, where the box is rebuilt
// from the font's ascender and descender scaled to the font size (such
// fonts would otherwise give boxes far too low). Vertical lines keep the
// quad but are at least one font size tall.
fz_rect char_box(fz_context* ctx, const fz_stext_line* line, const fz_stext_char* ch, const FontFacts& font) {
    if (line->wmode != 0) {
        fz_rect r = fz_rect_from_quad(ch->quad);
        if (r.y1 < r.y0 + ch->size) r.y0 = r.y1 - ch->size;
        return r;
    }
    float asc = font.ascender;
    float desc = font.descender;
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
    guarded_call(ctx, [&] {
        CharInfo* next = out;
        fz_font* font = nullptr;  // the characters of a line mostly share one font
        FontFacts facts;
        for (const fz_stext_char* ch = line->first_char; ch; ch = ch->next, ++next) {
            if (ch->font != font) {
                font = ch->font;
                facts = font_facts(ctx, font);
            }
            next->box = char_box(ctx, line, ch, facts);
            next->flags = style_flags(line, ch, facts);
            next->font_name = facts.name;
        }
    });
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
std::vector<Span> line_spans(fz_context* ctx, const fz_stext_line* line, SpanOrigins* origins) {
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
            if (origins) origins->emplace_back();
            first = ch;
            first_index = i;
            box = info[i].box;  // an empty first box stays where the text is
        } else {
            box = fz_union_rect(box, info[i].box);
        }
        append_utf8(spans.back().text, code_point(ch->c));
        if (origins) origins->back().push_back(CharOrigin{ch->origin.x, ch->origin.y});
    }
    if (first) spans.back().bbox = to_rect(box);
    return spans;
}

}  // namespace

std::vector<TextBlock> extract_text_blocks(fz_context* ctx, fz_display_list* list, const fz_rect& page_box,
                                          SpanOrigins* origins) {
    const OwnedTextPage text = new_text_page(ctx, list, page_box);
    std::vector<TextBlock> blocks;
    for (const fz_stext_block* b = text.get()->first_block; b; b = b->next) {
        TextBlock& block = blocks.emplace_back();
        block.type = b->type;
        if (b->type != FZ_STEXT_BLOCK_TEXT) continue;
        for (const fz_stext_line* l = b->u.t.first_line; l; l = l->next)
            block.lines.push_back(TextLine{line_spans(ctx, l, origins)});
    }
    return blocks;
}

}  // namespace lumivex::mu
