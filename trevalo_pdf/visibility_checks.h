#pragma once
// The page as its reader sees it: every extracted span is judged by what its
// glyphs leave on the rendered page, in painting order. Hidden text that the
// span checks cannot see (invisible rendering mode, clipping, paint laid over
// it later, a background of its own colour, transparency, glyphs without a
// shape, switched-off layers) becomes a finding; span findings that the
// rendering plainly contradicts get a notice.
//
// Plain data in, records out: trevalo_pdf/mupdf/visibility_device.h turns a
// page's display list into a PagePaint.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trevalo_pdf/blend_modes.h"
#include "trevalo_pdf/span_checks.h"

namespace lumivex {

/// Where the text extraction placed a character: its pen position on the
/// page, bit for bit what the painting record gives the same glyph.
struct CharOrigin {
    float x = 0;
    float y = 0;
};

/// The characters' origins of every span, in the order blocks, lines, spans
/// (one entry per span, one origin per code point of its text).
using SpanOrigins = std::vector<std::vector<CharOrigin>>;

/// How a text item reaches the page.
enum class TextMode : std::uint8_t {
    fill,       ///< filled and/or stroked (modes 0, 1, 2, 4, 5, 6)
    clip_only,  ///< only adds to the clip (mode 7), and nothing was painted inside it
    invisible,  ///< neither painted nor clipping (mode 3)
};

/// One text item (a text-showing call of the page) with the state in force.
struct TextPaint {
    std::size_t order = 0;      ///< position among all paints of the page
    TextMode mode = TextMode::fill;
    RgbColor color{0, 0, 0};         ///< fill colour (stroke colour for stroke-only text)
    bool color_known = true;    ///< false for text filled with a pattern or shading
    double alpha = 1;           ///< item alpha times the alpha of enclosing groups
    bool blended = false;       ///< a blend mode other than Normal is in force
    BlendMode blend = BlendMode::normal;  ///< the innermost such mode
    bool masked_out = false;    ///< a soft mask that lets nothing through is in force
    std::optional<Rect> clip;   ///< box of the clip in force; absent when nothing clips
};

/// One glyph of a text item.
struct GlyphPaint {
    CharOrigin origin;
    Rect ink;              ///< box of the glyph's outline on the page; empty when it draws nothing
    double em = 0;         ///< the larger of the glyph's scaled em width and height
    double squeeze = 1;    ///< the smaller of the two divided by the larger (0 for a flat matrix)
    char32_t unicode = 0;
    std::uint32_t text = 0;  ///< index into PagePaint::texts
};

/// Something painted that can lie over text or under it.
enum class PaintKind : std::uint8_t { shape, stroke, image, image_mask, shading, pattern, text };

struct Paint {
    std::size_t order = 0;
    PaintKind kind = PaintKind::shape;
    Rect area;                 ///< the box it paints, cut to the clip in force
    bool exact = false;        ///< it paints all of `area` (a rectangle, an unmasked image, a shading)
    bool opaque = false;       ///< nothing shows through where it paints
    std::optional<RgbColor> color;  ///< its one solid colour, when it has one
};

/// Everything a page paints, in painting order.
struct PagePaint {
    std::vector<TextPaint> texts;
    std::vector<GlyphPaint> glyphs;
    std::vector<Paint> paints;  ///< text items with solid block glyphs appear here too
    bool complete = true;       ///< false when part of the page could not be measured: not judged
};

/// Gives the colour of what lies under `box` on the page without its text,
/// or nothing when it cannot tell (the page renders that box to find out).
class BackgroundSampler {
public:
    virtual ~BackgroundSampler() = default;
    virtual std::optional<RgbColor> sample(const Rect& box) = 0;
};

/// A finding of the span checks on this page, as the checks reported it.
struct SpanFindingRef {
    std::string kind;  ///< "covered", "same_color", "near_shape", "light_text", ...
    std::string text;  ///< trimmed span text
    Rect rect;         ///< the span's box
};

/// One record of this stage.
struct VisibilityRecord {
    bool notice = false;       ///< an "INFO: " notice, not a "[!] " finding
    std::string kind;          ///< stable id, see the constants in the .cpp
    std::string head;          ///< the report's head line
    std::vector<std::string> details;
    std::string text;          ///< trimmed span text ("" for notices)
    std::optional<Rect> rect;  ///< the span's box
    /// For the notice that the rendering contradicts findings: the boxes of
    /// the findings whose text the page plainly shows.
    std::vector<Rect> shown_rects = {};
};

/// What one page hands to the stage.
struct VisibilityInput {
    const std::vector<TextBlock>* blocks = nullptr;
    const SpanOrigins* origins = nullptr;  ///< parallel to the spans of `blocks`
    const PagePaint* paint = nullptr;
    Rect page_box;
    /// Texts the page's earlier findings named: a span with one of them is
    /// not reported again.
    const std::vector<std::string>* reported_texts = nullptr;
    /// What the invisible-mode scanner of the page's content found: it reads
    /// literals with their escapes, so text it found is recognised by its
    /// beginning as well.
    const std::vector<std::string>* mode3_texts = nullptr;
    /// The span checks' findings of this page, for the notice about those
    /// the rendering contradicts.
    const std::vector<SpanFindingRef>* span_findings = nullptr;
    /// With layers: the spans extracted with every optional-content group on,
    /// and their origins. A span none of whose glyphs the normal run paints is
    /// text in a switched-off layer.
    const std::vector<TextBlock>* all_layers_blocks = nullptr;
    const SpanOrigins* all_layers_origins = nullptr;
    BackgroundSampler* sampler = nullptr;  ///< may be null: unknown backgrounds are not judged
};

/// Contrast below this ratio (WCAG relative luminance, (L1 + 0.05) / (L2 +
/// 0.05)) counts as text that merges with its background.
inline constexpr double LOW_CONTRAST_RATIO = 1.2;
/// Effective alpha below this counts as transparent text.
inline constexpr double TRANSPARENT_ALPHA = 0.1;

/// The WCAG contrast ratio of two colours (1 for equal colours, 21 for black
/// on white).
double contrast_ratio(const RgbColor& a, const RgbColor& b);

/// Judges the page's spans; the records come in span order, the notices
/// last. An incomplete PagePaint gives nothing.
std::vector<VisibilityRecord> check_visibility(const VisibilityInput& input);

/// True for the kinds of span finding that the rendered page can show to be
/// wrong (the notice's `shown_rects` name such findings).
bool rendering_can_contradict(std::string_view kind);

}  // namespace lumivex
