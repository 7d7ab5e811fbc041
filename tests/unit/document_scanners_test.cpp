/*
 * Pins the text forms of two document scanners. For find_action_key it checks the key choice, the
 * snippet window and format_action_line's printed cut; for append_embedded_text it checks the
 * heading, the indentation, line splitting and the 1000 code point limit.
 */
#include "trevalo_pdf/document_scanners.h"

#include <gtest/gtest.h>

#include <sstream>

namespace lumivex {
namespace {

// Letters a to z repeated, so every offset holds a known character and expected snippets are
// substrings of the same text.
std::string numbered(std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + i % 26));
    return text;
}

// Keys are plain substrings tried in a fixed table order, not text order: the first text holds
// /JavaScript and /JS before /OpenAction, yet /OpenAction is reported.
TEST(ActionKeys, FirstKeyInTableOrderWins) {
    const struct {
        const char* text;
        const char* key;  // nullptr: no finding
    } cases[] = {
        {"<</S/JavaScript/JS(app.alert(1))/OpenAction 5 0 R>>", "/OpenAction"},
        {"<</Names<</JavaScript 5 0 R>>>>", "/JavaScript"},  // "/JavaScript" does not hold "/JS"
        {"<</AAx 1>>", "/AA"},                               // a longer name counts
        {"<</T(see /URI here)>>", "/URI"},                   // inside a string counts
        {"<</uri(x)/openaction 1/js 2>>", nullptr},          // case matters
        {"<</S/Launch/F(calc.exe)>>", "/Launch"},
        {"<</Type/Page>>", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto finding = find_action_key(c.text);
        if (!c.key) {
            EXPECT_FALSE(finding);
            continue;
        }
        ASSERT_TRUE(finding);
        EXPECT_EQ(finding->key, c.key);
    }
}

// The snippet takes up to 80 characters before the key and 160 from it, and the printed line keeps
// 200. A key at 100 gives 20..260, printed as 20..220; a key at 10 gives 0..170.
TEST(ActionKeys, SnippetWindowAndPrintedCut) {
    const struct {
        std::size_t key_at;
        std::size_t first, last;  // printed characters [first, last)
    } cases[] = {
        {10, 0, 170},    // within the first 80: starts at the text's start
        {100, 20, 220},  // 80 before + 160 from, cut to 200 when printed
        {0, 0, 160},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key_at);
        const std::string text = numbered(c.key_at) + "/URI" + numbered(400);
        const auto finding = find_action_key(text);
        ASSERT_TRUE(finding);
        EXPECT_EQ(format_action_line(7, *finding),
                  "    Objekt 7, klíč /URI: " + text.substr(c.first, c.last - c.first));
    }
}

// CR and LF each become one blank in the snippet, which keeps byte 0xE9 raw; only the printed line
// converts it to UTF-8.
TEST(ActionKeys, LineBreaksBecomeBlanksAndHighBytesAreLatin1) {
    const auto finding = find_action_key("a\r\nb/JS(\xE9)");
    ASSERT_TRUE(finding);
    EXPECT_EQ(finding->snippet, "a  b/JS(\xE9)");
    EXPECT_EQ(format_action_line(1, *finding), "    Objekt 1, klíč /JS: a  b/JS(\xC3\xA9)");
}

// Runs append_embedded_text into an empty list and joins its lines, each ended by a newline.
std::string embedded_lines(const std::string& text) {
    std::vector<std::string> details;
    append_embedded_text(text, details);
    std::string out;
    for (const std::string& line : details) out += line + "\n";
    return out;
}

// Text past 1000 code points is cut and marked before lines are split: 999 x and a newline fill
// the limit, so the marker ends up alone on the next line.
TEST(EmbeddedText, CutAtThousandCodePointsBeforeSplitting) {
    const std::string heading = "        Obsah (textově):\n";
    const std::string indent(12, ' ');
    const std::string thousand(1000, 'x');
    EXPECT_EQ(embedded_lines(thousand), heading + indent + thousand + "\n");
    EXPECT_EQ(embedded_lines(thousand + "y"), heading + indent + thousand + "... [zkráceno]\n");
    // The marker forms a line of its own when the cut falls right after a boundary.
    EXPECT_EQ(embedded_lines(std::string(999, 'x') + "\nzzz"),
              heading + indent + std::string(999, 'x') + "\n" + indent + "... [zkráceno]\n");
    // Code points, not bytes: 1000 two-byte letters are shown whole.
    std::string czech;
    for (int i = 0; i < 1000; ++i) czech += "ž";
    EXPECT_EQ(embedded_lines(czech), heading + indent + czech + "\n");
}

// CRLF is one boundary and empty lines stay; a form feed and a three-byte UTF-8 sequence also end
// lines.
TEST(EmbeddedText, LineBoundariesAndEmptyLines) {
    const std::string heading = "        Obsah (textově):\n";
    const std::string indent(12, ' ');
    EXPECT_EQ(embedded_lines("a\r\nb\r\n\r\nc\r\n"),
              heading + indent + "a\n" + indent + "b\n" + indent + "\n" + indent + "c\n");
    EXPECT_EQ(embedded_lines("a\x0c" "b\xE2\x80\xA8" "c"), heading + indent + "a\n" + indent + "b\n" + indent + "c\n");
}

}  // namespace
}  // namespace lumivex
