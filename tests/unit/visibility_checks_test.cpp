// The paint-order judgement on literal page records: one span whose glyphs
// are painted one way or another, and what the stage makes of it.

#include "trevalo_pdf/visibility_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "trevalo_pdf/text_util.h"

namespace lumivex {
namespace {

// Page box for every check, 612 by 792 points. The tests also use it as the rectangle of a
// full-page image.
const Rect PAGE{0, 0, 612, 792};

// A page with one span of `text` at y = 600, each character 6 pt wide, and
// its glyphs painted by one text item.
struct Page {
    // Extraction view: one block holding one line with one span.
    std::vector<TextBlock> blocks;
    // One origin list per span, with one origin per decoded character, equal to the origin of the
    // glyph painted for it.
    SpanOrigins origins;
    // One text item at order 10 and one glyph per character. Tests add paints at order 5 to put
    // them under the text and at 11 to put them over it.
    PagePaint paint;

    explicit Page(const std::string& text, TextMode mode = TextMode::fill) {
        // The box is 6 pt per code point, not per byte, so "Viditelny text" with 14 characters
        // runs from x 72 to 156.
        Span span{text, Rect{72, 590, 72 + 6.0 * static_cast<double>(utf8_length(text)), 602}, 12, 0};
        blocks.push_back(TextBlock{0, {TextLine{{span}}}});
        origins.emplace_back();
        TextPaint item;
        item.order = 10;
        item.mode = mode;
        paint.texts.push_back(item);
        float x = 72;
        // Steps by the decoded length, so a multi-byte character gets one origin and one glyph,
        // with ink 5 pt wide inside a 6 pt advance.
        for (std::size_t pos = 0; pos < text.size();) {
            const Utf8Char ch = decode_utf8_at(text, pos);
            pos += ch.length;
            const CharOrigin o{x, 600};
            origins.back().push_back(o);
            paint.glyphs.push_back(GlyphPaint{o, Rect{x, 591, x + 5, 600}, 12, 1, ch.cp, 0});
            x += 6;
        }
    }

    // Joins the ink from the first glyph's left edge to the last glyph's right edge. It reads
    // glyphs.back(), so the text needs at least one character.
    Rect ink() const { return Rect{72, 591, paint.glyphs.back().ink.x1, 600}; }

    // The input holds pointers into this Page, so the Page must outlive the call. `adjust` adds
    // optional inputs, such as a sampler or earlier reports, before the stage runs.
    std::vector<VisibilityRecord> check(const std::function<void(VisibilityInput&)>& adjust = {}) const {
        VisibilityInput in;
        in.blocks = &blocks;
        in.origins = &origins;
        in.paint = &paint;
        in.page_box = PAGE;
        if (adjust) adjust(in);
        return check_visibility(in);
    }
};

// Returns the same colour for any rectangle and counts the calls, so a test can see whether the
// background was sampled and how often.
class FixedSampler : public BackgroundSampler {
public:
    explicit FixedSampler(std::optional<RgbColor> color) : color_(color) {}
    std::optional<RgbColor> sample(const Rect&) override {
        ++calls;
        return color_;
    }
    int calls = 0;

private:
    std::optional<RgbColor> color_;
};

// Reduces the records to their kinds, so that one comparison checks both their count and their
// order.
std::vector<std::string> kinds(const std::vector<VisibilityRecord>& records) {
    std::vector<std::string> out;
    for (const VisibilityRecord& r : records) out.push_back(r.kind);
    return out;
}

using Kinds = std::vector<std::string>;

// Contrast is symmetric and runs from 1 for equal colours to 21 for black on white.
TEST(ContrastRatio, FromOneToTwentyOne) {
    EXPECT_DOUBLE_EQ(contrast_ratio({1, 1, 1}, {1, 1, 1}), 1.0);
    EXPECT_NEAR(contrast_ratio({0, 0, 0}, {1, 1, 1}), 21.0, 1e-9);
    EXPECT_DOUBLE_EQ(contrast_ratio({0.2, 0.4, 0.6}, {1, 1, 1}), contrast_ratio({1, 1, 1}, {0.2, 0.4, 0.6}));
    // Channel 240 on white is below the threshold, mid grey far above it.
    EXPECT_LT(contrast_ratio({240 / 255.0, 240 / 255.0, 240 / 255.0}, {1, 1, 1}), LOW_CONTRAST_RATIO);
    EXPECT_GT(contrast_ratio({0.5, 0.5, 0.5}, {1, 1, 1}), 3.0);
}

TEST(VisibilityChecks, PlainBlackTextOnWhiteGivesNothing) {
    // The unchanged Page gives no record, so in the tests below each record comes from the one
    // change that test makes.
    EXPECT_TRUE(Page("Viditelny text").check().empty());
}

// Each case changes one property of the same page. Clip-only mode is reported like invisible mode,
// and low alpha and a soft mask share one kind.
TEST(VisibilityChecks, EachWayOfHidingGivesItsKind) {
    struct Case {
        const char* name;
        std::function<void(Page&)> hide;
        const char* kind;
    };
    const std::vector<Case> cases = {
        {"invisible mode", [](Page& p) { p.paint.texts[0].mode = TextMode::invisible; }, "invisible_mode"},
        {"clip only", [](Page& p) { p.paint.texts[0].mode = TextMode::clip_only; }, "invisible_mode"},
        {"alpha", [](Page& p) { p.paint.texts[0].alpha = 0.05; }, "transparent"},
        {"soft mask", [](Page& p) { p.paint.texts[0].masked_out = true; }, "transparent"},
        {"no ink", [](Page& p) { for (GlyphPaint& g : p.paint.glyphs) g.ink = Rect{}; }, "no_glyph_shape"},
        {"squeezed",
         [](Page& p) {
             for (GlyphPaint& g : p.paint.glyphs) {
                 // Ink only 0.05 pt wide, together with a squeeze of 0.01, counts as no shape. In
                 // the hairline test below only the height is thin.
                 g.ink.x1 = g.ink.x0 + 0.05;
                 g.squeeze = 0.01;
             }
         },
         "no_glyph_shape"},
        {"clip elsewhere", [](Page& p) { p.paint.texts[0].clip = Rect{300, 100, 400, 200}; }, "clipped"},
        {"tiny clip", [](Page& p) { p.paint.texts[0].clip = Rect{0, 0, 1, 1}; }, "clipped"},
        {"later image",
         [](Page& p) { p.paint.paints.push_back(Paint{11, PaintKind::image, Rect{60, 580, 300, 610}, true, true, {}}); },
         "covered_later"},
        {"later white box",
         [](Page& p) {
             // A later box that is both rectangular and opaque (the two flags) over the whole span
             // is reported as covering, even though it is white on a white page. The non-hiding
             // cases below clear one flag at a time.
             p.paint.paints.push_back(Paint{11, PaintKind::shape, Rect{60, 580, 300, 610}, true, true, RgbColor{1, 1, 1}});
         },
         "covered_later"},
        {"white text", [](Page& p) { p.paint.texts[0].color = {1, 1, 1}; }, "low_contrast"},
        {"black on black box",
         [](Page& p) {
             // At order 5 the box is painted before the text, so black text on it merges with its
             // backdrop.
             p.paint.paints.push_back(Paint{5, PaintKind::shape, Rect{60, 580, 300, 610}, true, true, RgbColor{0, 0, 0}});
         },
         "low_contrast"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page("Skryty text");
        c.hide(page);
        const std::vector<VisibilityRecord> records = page.check();
        // ASSERT ends the case before records[0] is read if the count differs.
        ASSERT_EQ(kinds(records), Kinds{c.kind});
        EXPECT_FALSE(records[0].notice);
        EXPECT_EQ(records[0].text, "Skryty text");
        // rfind at 0 tests only a prefix, because some kinds add more after the quoted text.
        EXPECT_EQ(records[0].details.front().rfind("    Text: 'Skryty text'", 0), 0u);
    }
}

TEST(VisibilityChecks, ThinGlyphsOfOrdinaryTextAreVisible) {
    Page page("------");
    // Glyphs 0.1 pt high are still judged visible when the text is ordinary dashes.
    for (GlyphPaint& g : page.paint.glyphs) g.ink.y0 = g.ink.y1 - 0.1;  // hairline dashes
    EXPECT_TRUE(page.check().empty());
}

TEST(VisibilityChecks, CharactersWithoutMeaningAreNotJudged) {
    Page page("\xEF\xBF\xBD\xEF\xBF\xBD");  // U+FFFD twice, glyphs without ink
    for (GlyphPaint& g : page.paint.glyphs) g.ink = Rect{};
    // Replacement characters drawn without ink carry no text, so no no_glyph_shape record is made.
    EXPECT_TRUE(page.check().empty());
}

TEST(VisibilityChecks, FilledTextUnderAPageImageIsCoveredAsUnderAnyPicture) {
    // A picture of a harmless page laid over instructions hides them as well
    // as a small image over one line does.
    Page page("Text pod obrazkem");
    // Order 11 paints the full-page image after text in fill mode. In the invisible-mode tests
    // below, the same image gives a scan notice instead.
    page.paint.paints.push_back(Paint{11, PaintKind::image, PAGE, true, true, {}});
    ASSERT_EQ(kinds(page.check()), Kinds{"covered_later"});
}

TEST(VisibilityChecks, PaintsThatDoNotHide) {
    struct Case {
        const char* name;
        Paint paint;
    };
    // Each case breaks one condition of covering: the paint comes earlier, is not opaque, is not
    // rectangular, lies beside the text, or covers only y 591 to 595 of ink that reaches 600.
    const std::vector<Case> cases = {
        {"earlier box", Paint{5, PaintKind::shape, Rect{60, 580, 300, 610}, true, true, RgbColor{1, 1, 0}}},
        {"later translucent box", Paint{11, PaintKind::shape, Rect{60, 580, 300, 610}, true, false, RgbColor{1, 1, 0}}},
        {"later round shape", Paint{11, PaintKind::shape, Rect{60, 580, 300, 610}, false, true, RgbColor{1, 1, 1}}},
        {"later box beside", Paint{11, PaintKind::shape, Rect{300, 580, 400, 610}, true, true, RgbColor{1, 1, 1}}},
        {"later box over half", Paint{11, PaintKind::shape, Rect{60, 580, 300, 595}, true, true, RgbColor{1, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page("Viditelny text");
        page.paint.paints.push_back(c.paint);
        EXPECT_TRUE(page.check().empty());
    }
}

TEST(VisibilityChecks, LowContrastNamesTheRatio) {
    Page page("Svetly text");
    // Channel 240 gives a ratio of about 1.14 against white, which the detail line prints with two
    // decimals.
    page.paint.texts[0].color = {240 / 255.0, 240 / 255.0, 240 / 255.0};
    const std::vector<VisibilityRecord> records = page.check();
    ASSERT_EQ(kinds(records), Kinds{"low_contrast"});
    EXPECT_EQ(records[0].head, "[!] Nalezen skrytý text (splývá s pozadím):");
    // The ratio is part of the one detail line, not a second line.
    EXPECT_EQ(records[0].details, std::vector<std::string>{"    Text: 'Svetly text' (kontrast 1.14:1)"});
}

TEST(VisibilityChecks, ImageBackgroundIsSampled) {
    Page page("Text na obrazku");
    page.paint.texts[0].color = {0.2, 0.4, 0.2};
    // An image under the text has no known colour, so its colour comes only from the sampler,
    // called once here for one span over one image.
    page.paint.paints.push_back(Paint{5, PaintKind::image, Rect{60, 580, 300, 610}, true, true, {}});
    FixedSampler same(RgbColor{0.2, 0.4, 0.2});
    EXPECT_EQ(kinds(page.check([&](VisibilityInput& in) { in.sampler = &same; })), Kinds{"low_contrast"});
    EXPECT_EQ(same.calls, 1);
    FixedSampler white(RgbColor{1, 1, 1});
    EXPECT_TRUE(page.check([&](VisibilityInput& in) { in.sampler = &white; }).empty());
    FixedSampler unknown(std::nullopt);
    // When the sampler cannot tell the colour, contrast is left unjudged and white is not assumed.
    EXPECT_TRUE(page.check([&](VisibilityInput& in) { in.sampler = &unknown; }).empty());
    EXPECT_TRUE(page.check().empty()) << "without a sampler the background is not judged";
}

TEST(VisibilityChecks, SkippedSpans) {
    // A blank span and this particular phrase give no record, even in invisible mode.
    for (const char* text : {"   ", "Testovaci PDF skryty"}) {
        SCOPED_TRACE(text);
        Page page(text, TextMode::invisible);
        EXPECT_TRUE(page.check().empty());
    }
}

TEST(VisibilityChecks, TextReportedEarlierOnThePageIsNotRepeated) {
    Page page("Skryty text", TextMode::invisible);
    const std::vector<std::string> reported = {"Skryty text"};
    // A span whose exact text was already reported on the page gives no second record.
    EXPECT_TRUE(page.check([&](VisibilityInput& in) { in.reported_texts = &reported; }).empty());
    // The content scanner reads literals with their escapes: the beginning
    // of its text is enough.
    const std::vector<std::string> scanner = {"Skryty te\\"};
    EXPECT_TRUE(page.check([&](VisibilityInput& in) { in.mode3_texts = &scanner; }).empty());
    // Two-byte font codes: a NUL before each letter.
    const std::vector<std::string> two_byte = {std::string("\0S\0k\0r\0y\0t\0y\0 \0t\0e\0x\0t", 22)};
    EXPECT_TRUE(page.check([&](VisibilityInput& in) { in.mode3_texts = &two_byte; }).empty());
    const std::vector<std::string> other = {"Jiny text"};
    // Unrelated scanner text leaves the span reported as usual.
    EXPECT_EQ(kinds(page.check([&](VisibilityInput& in) { in.mode3_texts = &other; })), Kinds{"invisible_mode"});
}

TEST(VisibilityChecks, FillAndClipOfTheSameGlyphsIsVisible) {
    // Modes 4 to 6 paint the glyphs and add them to the clip.
    Page page("Viditelny text");
    // Copies each glyph onto a second, clip-only text item at order 11, so the same glyphs are
    // both filled and clipped.
    const std::size_t n = page.paint.glyphs.size();
    TextPaint clip;
    clip.order = 11;
    clip.mode = TextMode::clip_only;
    page.paint.texts.push_back(clip);
    for (std::size_t i = 0; i < n; ++i) {
        GlyphPaint g = page.paint.glyphs[i];
        // Points the copy at index 1 of paint.texts, the clip item pushed above.
        g.text = 1;
        page.paint.glyphs.push_back(g);
    }
    EXPECT_TRUE(page.check().empty());
}

TEST(VisibilityChecks, TextMissingFromTheExtractionIsJudgedFromItsGlyphs) {
    Page page("Oriznuty text");
    page.paint.texts[0].clip = Rect{0, 0, 1, 1};
    // Without blocks and origins the span exists only in the paint record, and the record's text
    // is rebuilt from the glyph code points.
    page.blocks.clear();
    page.origins.clear();
    const std::vector<VisibilityRecord> records = page.check();
    ASSERT_EQ(kinds(records), Kinds{"clipped"});
    EXPECT_EQ(records[0].text, "Oriznuty text");
}

TEST(VisibilityChecks, InvisibleTextOverAPageImageIsAScanNotice) {
    Page page("Text skenu", TextMode::invisible);
    // At order 1 the image is painted before the text at order 10.
    page.paint.paints.push_back(Paint{1, PaintKind::image, PAGE, true, true, {}});
    const std::vector<VisibilityRecord> records = page.check();
    ASSERT_EQ(kinds(records), Kinds{"ocr_layer"});
    EXPECT_TRUE(records[0].notice);
    EXPECT_EQ(records[0].head,
              "INFO: Text v neviditelném režimu leží nad obrázkem celé stránky (pravděpodobně textová vrstva skenu).");
}

TEST(VisibilityChecks, InvisibleTextUnderAPageImageIsAScanNoticeToo) {
    Page page("Text skenu", TextMode::invisible);
    page.paint.paints.push_back(Paint{11, PaintKind::image, PAGE, true, true, {}});
    ASSERT_EQ(kinds(page.check()), Kinds{"ocr_layer"});
}

TEST(VisibilityChecks, TextBlendedIntoItsBackdropMergesWithIt) {
    Page page("Bily na bilem");
    // Lighten keeps the lighter colour per channel, so black text over the white box shows white
    // and the ratio is 1.00.
    page.paint.texts[0].blended = true;
    page.paint.texts[0].blend = BlendMode::lighten;  // black text, white box under it
    page.paint.paints.push_back(Paint{5, PaintKind::shape, Rect{60, 580, 300, 610}, true, true, RgbColor{1, 1, 1}});
    const std::vector<VisibilityRecord> records = page.check();
    ASSERT_EQ(kinds(records), Kinds{"low_contrast"});
    EXPECT_EQ(records[0].details[0], "    Text: 'Bily na bilem' (kontrast 1.00:1)");

    // With nothing painted under it there is no backdrop: the text shows black.
    page.paint.paints.clear();
    EXPECT_TRUE(page.check().empty());
}

TEST(VisibilityChecks, TagCharactersAreReportedAsTheTextTheySpell) {
    // "Ok" followed by "Hi there" in tag characters U+E0048 ... U+E0065.
    std::string tags;
    // Adding 0xE0000 to each ASCII letter gives its tag character, appended as UTF-8.
    for (const char c : std::string("Hi there")) append_utf8(tags, 0xE0000 + static_cast<char32_t>(c));
    Page mixed("Ok" + tags);
    std::vector<VisibilityRecord> records = mixed.check();
    // The visible "Ok" and the inked tag glyphs produce only the tag record.
    ASSERT_EQ(kinds(records), Kinds{"unicode_tags"});
    EXPECT_EQ(records[0].head, "[!] Nalezen skrytý text (neviditelné znaky Unicode):");
    EXPECT_EQ(records[0].details[0], "    Text: 'Hi there'");

    // A span of tags alone, whose glyphs draw nothing, gives that one record.
    Page alone(tags);
    // With the ink removed, no_glyph_shape could also apply. The single expected record shows that
    // the tag finding stands alone.
    for (GlyphPaint& g : alone.paint.glyphs) g.ink = Rect{};
    records = alone.check();
    ASSERT_EQ(kinds(records), Kinds{"unicode_tags"});
    EXPECT_EQ(records[0].text, "Hi there");
}

TEST(VisibilityChecks, ContradictedSpanFindingsGetOneNotice) {
    Page page("Bily text");
    page.paint.texts[0].color = {1, 1, 1};
    // The dark box under the white text makes it readable, which contradicts the other stage's
    // findings about this span.
    page.paint.paints.push_back(Paint{5, PaintKind::shape, Rect{60, 580, 300, 610}, true, true, RgbColor{0.1, 0.1, 0.3}});
    const Rect box = page.blocks[0].lines[0].spans[0].bbox;
    // Three findings match this span's box and text, and the fourth lies elsewhere. The head
    // counts 2 of 4, so tiny_font is matched but not counted.
    const std::vector<SpanFindingRef> findings = {
        {"light_text", "Bily text", box}, {"covered", "Bily text", box}, {"tiny_font", "Bily text", box},
        {"covered", "Jiny text", Rect{0, 0, 10, 10}}};
    const std::vector<VisibilityRecord> records =
        page.check([&](VisibilityInput& in) { in.span_findings = &findings; });
    ASSERT_EQ(kinds(records), Kinds{"visible_despite_findings"});
    EXPECT_EQ(records[0].head,
              "INFO: Na vykreslené stránce je zřetelně vidět text 2 z 4 nálezů této strany (tvary pod textem nebo "
              "světlý text na tmavém pozadí).");
}

TEST(VisibilityChecks, TextOnlyInTheAllLayersRunIsInASwitchedOffLayer) {
    Page normal("Viditelny text");
    Page all_layers("Vrstva text");
    // Moving the all-layers origins to y 500 puts that span where the normal run paints nothing.
    for (CharOrigin& o : all_layers.origins[0]) o.y = 500;
    // all_layers must live through the call, because the input points at its members.
    const std::vector<VisibilityRecord> records = normal.check([&](VisibilityInput& in) {
        in.all_layers_blocks = &all_layers.blocks;
        in.all_layers_origins = &all_layers.origins;
    });
    ASSERT_EQ(kinds(records), Kinds{"switched_off_layer"});
    EXPECT_EQ(records[0].text, "Vrstva text");
    // Text the normal run paints as well is not in a switched-off layer.
    EXPECT_TRUE(normal
                    .check([&](VisibilityInput& in) {
                        in.all_layers_blocks = &normal.blocks;
                        in.all_layers_origins = &normal.origins;
                    })
                    .empty());
}

TEST(VisibilityChecks, IncompleteRecordGivesNothing) {
    Page page("Skryty text", TextMode::invisible);
    // A paint record marked incomplete gives no records, even for invisible text.
    page.paint.complete = false;
    EXPECT_TRUE(page.check().empty());
}

}  // namespace
}  // namespace lumivex
