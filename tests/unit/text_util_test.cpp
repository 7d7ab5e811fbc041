/*
 * Checks the text helpers against fixed inputs: which code points count as white space, trimming
 * and blank tests built on that set, line splitting at each boundary character, code-point
 * counting and prefixes, file names taken from paths, and strict UTF-8 decoding. The white-space
 * test walks the whole code-point range, and the trim cases rely on the set it pins down. Many
 * inputs are raw byte strings. Adjacent literals are split so that a hex escape does not take in a
 * following letter such as a or b.
 */
#include "trevalo_pdf/text_util.h"

#include <gtest/gtest.h>

namespace lumivex {
namespace {

TEST(TextUtil, WhiteSpaceSetHasExactly29CodePoints) {
    int count = 0;
    // Adds the bool result for every value below 0x110000, one past U+10FFFF, so the count of 29
    // covers the full range, surrogates included.
    for (char32_t cp = 0; cp < 0x110000; ++cp) count += is_white_space(cp);
    EXPECT_EQ(count, 29);
    // U+200B and U+FEFF stay outside the set even though they draw nothing, while the control
    // U+001F is inside it.
    EXPECT_FALSE(is_white_space(0x200B));
    EXPECT_FALSE(is_white_space(0xFEFF));
    EXPECT_TRUE(is_white_space(0x1F));
}

TEST(TextUtil, TrimRemovesUnicodeWhiteSpaceAtBothEnds) {
    EXPECT_EQ(trim(" \t\xC2\xA0" "a b\xE3\x80\x80\n"), "a b");
    EXPECT_EQ(trim("\xE2\x80\x8B" "a"), "\xE2\x80\x8B" "a");  // U+200B stays
    // A string made only of white space trims to empty, not to one leftover character.
    EXPECT_EQ(trim("\x1C\x1F"), "");
    EXPECT_TRUE(is_blank(" \r\n\xE2\x80\xA8"));
    EXPECT_FALSE(is_blank("\xEF\xBB\xBF"));
    EXPECT_EQ(trim("\xFF "), "\xFF");  // an invalid byte is kept as a character
    // Trailing ASCII and non-ASCII white space mixed, and a cut-off sequence before a space.
    EXPECT_EQ(trim("a\xE3\x80\x80 \t"), "a");
    EXPECT_EQ(trim("a \xC2\xA0\n"), "a");
    // A lead byte that is cut off by the following space is kept as a character of its own, and
    // only the space is removed.
    EXPECT_EQ(trim("ab\xC3 "), "ab\xC3");
    // Trimming from the end must not cut into a valid two-byte character that comes before the
    // spaces.
    EXPECT_EQ(trim("\xC3\xA1  "), "\xC3\xA1");
}

TEST(TextUtil, SplitLinesFollowsTheBoundaryTable) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(split_lines("a\r\nb\rc\nd"), (V{"a", "b", "c", "d"}));
    EXPECT_EQ(split_lines("a\n"), (V{"a"}));
    EXPECT_EQ(split_lines("a\n\nb"), (V{"a", "", "b"}));
    EXPECT_EQ(split_lines("a\x0b" "b\x0c" "c\x1c" "d\x1d" "e\x1e" "f"), (V{"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(split_lines("a\xC2\x85" "b\xE2\x80\xA8" "c\xE2\x80\xA9" "d"), (V{"a", "b", "c", "d"}));
    EXPECT_EQ(split_lines("a\x1f" "b"), (V{"a\x1f" "b"}));  // U+001F is no boundary
    EXPECT_EQ(split_lines(""), V{});
    EXPECT_EQ(split_lines_keep_ends("a\r\nb\x0c" "c"), (V{"a\r\n", "b\x0c", "c"}));
}

TEST(TextUtil, CodePointCountsAndPrefixes) {
    EXPECT_EQ(utf8_length("\xC5\xBE" "a\xF0\x9F\x98\x80"), 3u);
    EXPECT_EQ(utf8_prefix("\xC5\xBE" "ab", 2), "\xC5\xBE" "a");
    EXPECT_EQ(utf8_prefix("ab", 5), "ab");
    EXPECT_EQ(path_file_name("/a/b/c d.pdf"), "c d.pdf");
    EXPECT_EQ(path_file_name("x.pdf"), "x.pdf");
}

TEST(TextUtil, StrictUtf8Decoding) {
    EXPECT_FALSE(decode_utf8_at("\xC0\x80", 0).valid);          // overlong
    EXPECT_FALSE(decode_utf8_at("\xED\xA0\x80", 0).valid);      // surrogate
    EXPECT_FALSE(decode_utf8_at("\xF4\x90\x80\x80", 0).valid);  // above U+10FFFF
    EXPECT_TRUE(decode_utf8_at("\xEF\xBF\xBE", 0).valid);       // U+FFFE is fine
}

}  // namespace
}  // namespace lumivex
