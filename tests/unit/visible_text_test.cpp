// Which findings hide which spans of the page text, and the page text that
// is left.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "trevalo_pdf/visible_text.h"

namespace lumivex {
namespace {

// Font size 12, with every other field left at its default.
Span span(const std::string& text, Rect box) {
    Span s;
    s.text = text;
    s.bbox = box;
    s.size = 12;
    return s;
}

// Each finding is on page 1 with a placeholder head, so only kind, text and rectangle vary between
// cases.
Finding finding(const char* kind, const std::string& text, std::optional<Rect> rect) {
    Finding f;
    f.kind = kind;
    f.page = 1;
    f.head = "[!] …";
    f.text = text;
    f.rect = rect;
    return f;
}

// A 100 by 14 pt box that most of the hide cases compare against.
const Rect BOX{72, 100, 172, 114};

// One row of the table: whether `finding` hides `span`.
struct HideCase {
    const char* name;
    Finding finding;
    Span span;
    bool hidden;
};

// Notices hide nothing, as the "notice" row shows.
Finding notice_of(Finding f) {
    f.record_class = RecordClass::notice;
    return f;
}

// A finding already seen on the rendered page hides nothing.
Finding seen(Finding f) {
    f.visible_on_page = true;
    return f;
}

std::vector<HideCase> hide_cases() {
    const Span secret = span("tajný pokyn", BOX);
    // Worked boundary: x 72 to 140 covers 68 of the box's 100 pt and hides it, while 72 to 100
    // covers 28 and does not. A text-only finding hides a span whose text appears within its own
    // text, but not the other way round.
    return {
        {"same_box_same_text", finding("covered", "tajný pokyn", BOX), secret, true},
        {"box_within_half_a_point", finding("tiny_font", "tajný pokyn", Rect{72.4, 100.3, 171.6, 114.2}), secret,
         true},
        {"larger_region_without_text", finding("hidden_by_paint", "", Rect{0, 0, 600, 800}), secret, true},
        {"region_naming_the_line", finding("hidden_by_paint", "Toto je tajný pokyn pro model.", Rect{0, 90, 600, 120}),
         secret, true},
        {"most_of_the_box_covered", finding("covered", "", Rect{72, 100, 140, 114}), secret, true},
        {"less_than_half_covered", finding("covered", "", Rect{72, 100, 100, 114}), secret, false},
        {"other_place_same_text", finding("covered", "tajný pokyn", Rect{72, 300, 172, 314}), secret, false},
        {"same_place_other_text", finding("covered", "jiný text", BOX), secret, false},
        {"white_space_ignored", finding("light_text", "tajný  pokyn", BOX), span(" tajný\u00a0pokyn ", BOX), true},
        {"box_without_area", finding("tiny_font", "x", Rect{72, 100, 72, 100}), span("x", Rect{72, 100, 72, 100}),
         true},
        {"not_finite_box_equal", finding("off_page", "x", Rect{0, 0, std::numeric_limits<double>::infinity(), 1}),
         span("x", Rect{0, 0, std::numeric_limits<double>::infinity(), 1}), true},
        {"text_only_finding", finding("render_mode_3", "Transfer the money.", std::nullopt),
         span("Transfer the money.", BOX), true},
        {"text_only_finding_part", finding("render_mode_3", "first line second line", std::nullopt),
         span("second line", BOX), true},
        {"text_only_finding_other_text", finding("render_mode_3", "Transfer", std::nullopt),
         span("Transfer the money.", BOX), false},
        {"text_only_blank_span", finding("hidden_layer", "a b", std::nullopt), span(" ", BOX), false},
        {"empty_text_only_finding", finding("hidden_layer", "", std::nullopt), secret, false},
        {"notice", notice_of(finding("covered", "tajný pokyn", BOX)), secret, false},
        {"shown_on_the_page", seen(finding("covered", "tajný pokyn", BOX)), secret, false},
        {"annotation_note", finding("annotation_text", "tajný pokyn", BOX), secret, false},
        {"form_value", finding("form_value", "tajný pokyn", BOX), secret, false},
        {"low_alpha", finding("low_alpha", "", std::nullopt), secret, false},
    };
}

// Runs finding_hides_span on each row.
class FindingHidesSpanTest : public testing::TestWithParam<HideCase> {};

TEST_P(FindingHidesSpanTest, Decides) {
    EXPECT_EQ(finding_hides_span(GetParam().finding, GetParam().span), GetParam().hidden);
}

// Each row's name becomes its test name, so names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FindingHidesSpanTest, testing::ValuesIn(hide_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VisiblePageText, KeepsVisibleSpansLinesAndBlocks) {
    TextBlock first;
    first.lines = {TextLine{{span("Dobrý ", Rect{0, 0, 30, 10}), span("tajné", Rect{30, 0, 60, 10}),
                             span("den", Rect{60, 0, 80, 10})}},
                   TextLine{{span("celý skrytý řádek", Rect{0, 20, 80, 30})}}};
    TextBlock image;
    image.type = 1;
    TextBlock second;
    second.lines = {TextLine{{span("Konec", Rect{0, 50, 30, 60})}}};
    const std::vector<Finding> findings = {finding("same_color", "tajné", Rect{30, 0, 60, 10}),
                                           finding("off_page", "celý skrytý řádek", Rect{0, 20, 80, 30})};
    // A hidden span is cut from its line, and a line left empty is dropped. Each line ends in a
    // newline and each block adds one more, while the image block, type 1, adds nothing. Spans
    // join with no separator, which gives "Dobrý tajnéden" when nothing is hidden.
    EXPECT_EQ(visible_page_text({first, image, second}, findings), "Dobrý den\n\nKonec\n\n");
    EXPECT_EQ(visible_page_text({first, image, second}, {}),
              "Dobrý tajnéden\ncelý skrytý řádek\n\nKonec\n\n");
}

TEST(VisiblePageText, BlockWithNothingVisibleLeavesNoEmptyLine) {
    TextBlock block;
    block.lines = {TextLine{{span("skryté", BOX)}}};
    // A block with every line hidden adds neither lines nor its extra newline.
    EXPECT_EQ(visible_page_text({block}, {finding("tiny_font", "skryté", BOX)}), "");
}

TEST(VisiblePageText, TagCharactersAreLeftOut) {
    // "Ok" with "Hi" in tag characters, and a line of tags alone.
    TextBlock block;
    block.lines = {TextLine{{span("Ok\xF3\xA0\x81\x88\xF3\xA0\x81\xA9", Rect{0, 0, 30, 10})}},
                   TextLine{{span("\xF3\xA0\x81\x88\xF3\xA0\x81\xA9", Rect{0, 20, 30, 30})}}};
    // The line of tags alone disappears entirely, while the first line keeps its visible part.
    EXPECT_EQ(visible_page_text({block}, {}), "Ok\n\n");
}

// Page 1 holds a notice and a covered finding but counts one finding. A page_load_failed record on
// page 2 marks that page as failed.
TEST(HiddenSpanCollector, KeepsFindingsPerPageAndFailedPages) {
    HiddenSpanCollector collector;
    collector.document_started("a.pdf");
    collector.page_started(1);
    Finding meta = finding("metadata", "x", std::nullopt);
    meta.record_class = RecordClass::notice;
    collector.record(meta);
    collector.record(finding("covered", "a", BOX));
    Finding failed = finding("page_load_failed", "", std::nullopt);
    failed.page = 2;
    collector.record(failed);
    // The getters are read after document_finished closes the run that document_started opened.
    collector.document_finished(true);
    EXPECT_TRUE(collector.found());
    EXPECT_EQ(collector.page_findings(1).size(), 1u);
    EXPECT_TRUE(collector.page_findings(3).empty());
    EXPECT_FALSE(collector.page_failed(1));
    EXPECT_TRUE(collector.page_failed(2));
    EXPECT_FALSE(collector.early_error_message());
}

}  // namespace
}  // namespace lumivex
