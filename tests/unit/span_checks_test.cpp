/*
 * Tests detect_invisible_spans. It checks each span of the given text blocks against a page box
 * and a list of drawings, writes findings to a sink, and returns whether it found any. A table of
 * single-span cases goes through a TextReport into a string and compares the exact lines. Further
 * tests cover which blocks are read, finding order, unescaped text, and the fields of records that
 * reach a collecting sink. A first test pins down the Rect rules the checks rely on.
 */
#include "trevalo_pdf/span_checks.h"
#include "trevalo_pdf/text_report.h"
#include "support/collecting_sink.h"

#include <gtest/gtest.h>

#include <cctype>
#include <limits>
#include <sstream>

#include "trevalo_pdf/text_util.h"

namespace lumivex {
namespace {

using Lines = std::vector<std::string>;
using Fill = std::array<double, 3>;

// The default page box for every run; position findings are measured against it.
constexpr Rect PAGE{0, 0, 100, 100};
constexpr Rect INSIDE{10, 10, 20, 20};  // a 10 x 10 span well inside the page
// Colours are packed 0xRRGGBB integers: 0xF1F1F1 is reported as RGB 241,241,241.
constexpr int BLACK = 0x000000;
constexpr int WHITE = 0xFFFFFF;

// found is the detector's return value; lines is the report text split with split_lines.
struct Outcome {
    bool found;
    Lines lines;
};

// Uses page number 1 and a TextReport writing into a string, so tests can compare whole report
// lines.
Outcome run(const std::vector<TextBlock>& blocks, const std::vector<Drawing>& drawings = {},
            const Rect& page = PAGE) {
    std::ostringstream out;
    TextReport report(out);
    const bool found = detect_invisible_spans(page, blocks, drawings, 1, report);
    const std::string text = out.str();
    Lines lines;
    for (std::string_view l : split_lines(text)) lines.emplace_back(l);
    return {found, lines};
}

// Wraps the span in one block of type 0 with one line; blocks of type 1 are not checked.
Outcome run_span(const Span& span, const std::vector<Drawing>& drawings = {}) {
    return run({TextBlock{0, {TextLine{{span}}}}}, drawings);
}

// The defaults (size 10, black, "abc") pass every check inside the page, so each case changes only
// what it tests.
Span span_at(const Rect& box, double size = 10, int color = BLACK, std::string text = "abc") {
    return Span{std::move(text), box, size, color};
}

// A Drawing with a fill can count as covering. A Drawing whose fill is nullopt is reported as
// near, not covered. Fill channels run from 0 to 1.
Drawing filled(const Rect& r, Fill fill) { return Drawing{r, fill}; }
Drawing stroked(const Rect& r) { return Drawing{r, std::nullopt}; }

// Heads expected byte for byte; TEXT is the detail line for the default text.
const std::string OFF = "[!] Nalezen text mimo viditelnou oblast stránky:";
const std::string MOSTLY_OFF = "[!] Text je převážně mimo viditelnou oblast stránky:";
const std::string TINY = "[!] Nalezen skrytý text (velmi malé písmo):";
const std::string LIGHT = "[!] Nalezen téměř neviditelný světlý text:";
const std::string SAME = "[!] Nalezen skrytý text (shodná barva):";
const std::string COVERED = "[!] Nalezen skrytý text (zakrytý objektem):";
const std::string NEAR = "[!] Nalezen text překrytý (nebo velmi blízko) objektu:";
const std::string TEXT = "    Text: 'abc'";

// Reversed coordinates give zero width and area. intersects needs an overlap of positive area, so
// a shared edge, a shared corner or a zero-height rect does not count. is_finite rejects NaN and
// infinity.
TEST(Rect, OperationsFollowTheEmptyRule) {
    const Rect a{0, 0, 10, 5};
    EXPECT_EQ(a.width(), 10);
    EXPECT_EQ(a.height(), 5);
    EXPECT_EQ(a.area(), 50);
    EXPECT_EQ((Rect{5, 5, 1, 9}).width(), 0);   // x0 > x1: empty
    EXPECT_EQ((Rect{5, 5, 1, 9}).area(), 0);
    EXPECT_EQ(a.overlap(Rect{8, 2, 20, 20}), (Rect{8, 2, 10, 5}));
    EXPECT_TRUE(a.intersects(Rect{8, 2, 20, 20}));
    EXPECT_FALSE(a.intersects(Rect{10, 0, 20, 5}));  // shared edge
    EXPECT_FALSE(a.intersects(Rect{10, 5, 20, 9}));  // shared corner
    EXPECT_FALSE(a.intersects(Rect{2, 2, 4, 2}));    // zero height inside
    EXPECT_TRUE(a.is_finite());
    EXPECT_FALSE((Rect{0, std::numeric_limits<double>::quiet_NaN(), 1, 1}).is_finite());
    EXPECT_FALSE((Rect{0, 0, std::numeric_limits<double>::infinity(), 1}).is_finite());
}

// One table row: a name used to label the test, the span, the drawings, and the exact lines
// expected, empty when the span should pass.
struct Case {
    const char* name;
    Span span;
    std::vector<Drawing> drawings;
    Lines expected;
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SpanRules : public testing::TestWithParam<Case> {};

// found must be true exactly when some line was written.
TEST_P(SpanRules, WritesExactlyTheExpectedLines) {
    const Case& c = GetParam();
    const Outcome got = run_span(c.span, c.drawings);
    EXPECT_EQ(got.lines, c.expected);
    EXPECT_EQ(got.found, !c.expected.empty());
}

// The rows show the rules. A span with no positive-area overlap with the page is off. One with
// less than a fifth of its area on it is mostly off: x 91..141 keeps 9/50 = 0.18, while exactly
// 0.2 passes. Sizes below 1.0 are tiny. The first drawing covering at least 80% of the span
// decides. Its fill is scaled by 255 and truncated, then compared per channel: 0.5 gives 127
// against 0x9D = 157, a difference of 30, so covered. 0.9 gives 229 against 200, a difference of
// 29, so same colour.
const Case CASES[] = {
    {"plain span inside the page", span_at(INSIDE), {}, {}},
    {"blank span", span_at(INSIDE, 0.1, WHITE, " \t\xC2\xA0"), {}, {}},
    {"empty span", span_at(Rect{-50, -50, -40, -40}, 0, WHITE, ""), {}, {}},
    {"exempt prefix, however hidden",
     span_at(Rect{-50, -50, -40, -40}, 0.1, WHITE, "  Testovaci PDF 1"),
     {stroked(Rect{-60, -60, 0, 0})},
     {}},
    {"prefix is case-sensitive", span_at(Rect{-50, -50, -40, -40}, 10, BLACK, "testovaci PDF"), {},
     {OFF, "    Text: 'testovaci PDF'"}},
    {"text is trimmed in the message", span_at(Rect{200, 10, 210, 20}, 10, BLACK, " \n abc\xE3\x80\x80"),
     {}, {OFF, TEXT}},
    // position on the page
    {"wholly off the page", span_at(Rect{-30, 10, -20, 20}), {}, {OFF, TEXT}},
    {"beyond the right edge", span_at(Rect{150, 10, 160, 20}), {}, {OFF, TEXT}},
    {"touching the right edge only", span_at(Rect{100, 10, 120, 20}), {}, {OFF, TEXT}},
    {"touching a corner only", span_at(Rect{100, 100, 110, 110}), {}, {OFF, TEXT}},
    {"zero height inside the page", span_at(Rect{10, 10, 20, 10}), {}, {OFF, TEXT}},
    {"zero width inside the page", span_at(Rect{10, 10, 10, 20}), {}, {OFF, TEXT}},
    {"a tenth on the page", span_at(Rect{95, 10, 145, 20}), {}, {MOSTLY_OFF, TEXT}},
    {"just below a fifth on the page", span_at(Rect{91, 10, 141, 20}), {}, {MOSTLY_OFF, TEXT}},
    {"exactly a fifth on the page", span_at(Rect{90, 10, 140, 20}), {}, {}},
    // font size
    {"size 0.99", span_at(INSIDE, 0.99), {}, {TINY, TEXT + " (velikost: 0.99)"}},
    {"size 0 at a point", span_at(Rect{10, 10, 10, 10}, 0), {}, {OFF, TEXT, TINY, TEXT + " (velikost: 0.00)"}},
    {"size 1.0", span_at(INSIDE, 1.0), {}, {}},
    {"size 0.5 written with two decimals", span_at(INSIDE, 0.5), {}, {TINY, TEXT + " (velikost: 0.50)"}},
    // light colour
    {"(241,241,241) at 19.99", span_at(INSIDE, 19.99, 0xF1F1F1), {},
     {LIGHT, TEXT + " (RGB: 241,241,241; velikost: 19.99)"}},
    {"(240,255,255)", span_at(INSIDE, 10, 0xF0FFFF), {}, {}},
    {"white at 20", span_at(INSIDE, 20, WHITE), {}, {}},
    {"white at 10", span_at(INSIDE, 10, WHITE), {}, {LIGHT, TEXT + " (RGB: 255,255,255; velikost: 10.00)"}},
    // covering shape
    {"white on a white rectangle", span_at(INSIDE, 10, WHITE), {filled(Rect{0, 0, 50, 50}, {1, 1, 1})},
     {LIGHT, TEXT + " (RGB: 255,255,255; velikost: 10.00)", SAME, TEXT}},
    {"black under black", span_at(INSIDE), {filled(Rect{5, 5, 25, 25}, {0, 0, 0})}, {SAME, TEXT}},
    {"black under red (difference 255)", span_at(INSIDE), {filled(Rect{5, 5, 25, 25}, {1, 0, 0})},
     {COVERED, TEXT}},
    {"cover 79 %", span_at(INSIDE), {filled(Rect{10, 10, 17.9, 20}, {0, 0, 0})}, {}},
    {"cover exactly 80 %", span_at(INSIDE), {filled(Rect{10, 10, 18, 20}, {0, 0, 0})}, {SAME, TEXT}},
    {"fill 0.5 truncates to 127 (difference 30)", span_at(INSIDE, 10, 0x9D0000),
     {filled(INSIDE, {0.5, 0, 0})}, {COVERED, TEXT}},
    {"fill 0.9 truncates to 229 (difference 29)", span_at(INSIDE, 10, 0x00C800),
     {filled(INSIDE, {0, 0.9, 0})}, {SAME, TEXT}},
    {"difference summed over channels, 29", span_at(INSIDE, 10, 0x0A0A09), {filled(INSIDE, {0, 0, 0})},
     {SAME, TEXT}},
    {"difference summed over channels, 30", span_at(INSIDE, 10, 0x0A0A0A), {filled(INSIDE, {0, 0, 0})},
     {COVERED, TEXT}},
    {"stroke-only frame", span_at(INSIDE), {stroked(Rect{0, 0, 50, 50})}, {NEAR, TEXT}},
    {"zero-height rule across the span", span_at(INSIDE), {filled(Rect{0, 15, 50, 15}, {0, 0, 0})}, {}},
    {"drawing only touching the span", span_at(INSIDE), {filled(Rect{20, 10, 30, 20}, {0, 0, 0})}, {}},
    {"two covering drawings: the first one counts", span_at(INSIDE),
     {filled(Rect{0, 0, 1, 1}, {0, 0, 0}), stroked(Rect{0, 0, 50, 50}), filled(Rect{0, 0, 50, 50}, {0, 0, 0})},
     {NEAR, TEXT}},
    {"a drawing without a rectangle is skipped", span_at(INSIDE),
     {Drawing{std::nullopt, Fill{0, 0, 0}}, filled(Rect{0, 0, 50, 50}, {1, 0, 0})}, {COVERED, TEXT}},
    {"a drawing with a NaN coordinate is skipped", span_at(INSIDE),
     {filled(Rect{std::numeric_limits<double>::quiet_NaN(), 0, 50, 50}, {0, 0, 0}),
      filled(Rect{0, 0, 50, 50}, {1, 0, 0})},
     {COVERED, TEXT}},
    {"a drawing with infinite coordinates is skipped", span_at(INSIDE),
     {stroked(Rect{-std::numeric_limits<double>::infinity(), 0, std::numeric_limits<double>::infinity(), 50})},
     {}},
    {"a covering drawing off the page still counts", span_at(Rect{-30, 10, -20, 20}),
     {filled(Rect{-40, 0, -10, 30}, {0, 0, 0})}, {OFF, TEXT, SAME, TEXT}},
    {"all four findings in order", span_at(Rect{95, 10, 145, 20}, 0.5, WHITE),
     {filled(Rect{90, 0, 150, 30}, {1, 1, 1})},
     {MOSTLY_OFF, TEXT, TINY, TEXT + " (velikost: 0.50)", LIGHT, TEXT + " (RGB: 255,255,255; velikost: 0.50)",
      SAME, TEXT}},
};

// gtest names allow only letters, digits and underscores, so other characters become underscores.
// The index prefix keeps names unique.
INSTANTIATE_TEST_SUITE_P(Table, SpanRules, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return std::to_string(info.index) + "_" + name;
                         });

// Block type 1 is skipped, so even a span wholly off the page yields nothing.
TEST(DetectInvisibleSpans, OnlyTextBlocksAreChecked) {
    const Span off = span_at(Rect{-30, 10, -20, 20});
    const Outcome got = run({TextBlock{1, {TextLine{{off}}}}});
    EXPECT_FALSE(got.found);
    EXPECT_TRUE(got.lines.empty());
}

// Empty lines and blocks are passed over. Each span's findings are written in full before the next
// span's.
TEST(DetectInvisibleSpans, SpansAreCheckedInBlockLineSpanOrder) {
    const Span a = span_at(Rect{-30, 10, -20, 20}, 10, BLACK, "a");
    const Span b = span_at(INSIDE, 0.5, BLACK, "b");
    const Span c = span_at(Rect{200, 0, 210, 10}, 10, BLACK, "c");
    const Outcome got = run({TextBlock{0, {TextLine{{a, b}}, TextLine{}}}, TextBlock{0, {}},
                             TextBlock{0, {TextLine{{c}}}}});
    EXPECT_TRUE(got.found);
    EXPECT_EQ(got.lines, (Lines{OFF, "    Text: 'a'", TINY, "    Text: 'b' (velikost: 0.50)", OFF,
                                "    Text: 'c'"}));
}

// No blocks, or a drawing that misses the span, gives no finding.
TEST(DetectInvisibleSpans, NothingToCheckGivesNoFinding) {
    EXPECT_FALSE(run({}).found);
    EXPECT_FALSE(run({TextBlock{0, {TextLine{{span_at(INSIDE)}}}}}, {stroked(Rect{0, 0, 5, 5})}).found);
}

// The text is quoted without escaping. The apostrophe and backslash sequence stay as they are, and
// the newline splits the detail across two report lines.
TEST(DetectInvisibleSpans, TextIsWrittenUnchanged) {
    const Span s = span_at(Rect{-30, 10, -20, 20}, 10, BLACK, "it's\na \\u0041 line");
    EXPECT_EQ(run({TextBlock{0, {TextLine{{s}}}}}).lines,
              (Lines{OFF, "    Text: 'it's", "a \\u0041 line'"}));
}

// Each finding of one span is its own record, with kinds in check order. Every record carries the
// page number passed in (4), the span's box, the trimmed text and one detail line.
TEST(DetectInvisibleSpans, RecordsCarryKindPageBoxAndTrimmedText) {
    testing_support::CollectingSink sink;
    const Rect box{10, 10, 20, 20};
    const Span white_tiny = span_at(box, 0.5, WHITE, "  skryto ");
    ASSERT_TRUE(detect_invisible_spans(PAGE, {TextBlock{0, {TextLine{{white_tiny}}}}},
                                       {filled(Rect{0, 0, 50, 50}, Fill{1, 1, 1})}, 4, sink));
    EXPECT_EQ(sink.kinds(), (std::vector<std::string>{"tiny_font", "light_text", "same_color"}));
    for (const Finding& f : sink.records) {
        EXPECT_TRUE(f.is_finding());
        EXPECT_EQ(f.page, 4);
        EXPECT_EQ(f.text, "skryto");
        EXPECT_EQ(f.rect, box);
        EXPECT_EQ(f.details.size(), 1u);
    }
}

}  // namespace
}  // namespace lumivex
