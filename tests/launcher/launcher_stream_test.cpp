// The collector of one worker stream: line ends made uniform however the
// pipe cuts the text into chunks, and the keep limit on a character boundary.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trevalo_pdf/launcher_stream.h"

namespace lumivex {
namespace {

// One stream as the worker writes it and the text the collector must hold after line ends are made
// uniform.
struct LineEndCase {
    std::string input;
    std::string expected;
};

// A lone CR and a CRLF each become one LF. "\n\r" gives two LFs because the CR follows the LF, so
// it has no LF of its own. "\r\r\n" also gives two: the first CR stands alone and the second pairs
// with the LF.
const std::vector<LineEndCase> LINE_END_CASES = {
    {"", ""},
    {"a\nb\n", "a\nb\n"},
    {"a\r\nb\r\n", "a\nb\n"},
    {"a\rb\r", "a\nb\n"},
    {"\r", "\n"},
    {"\r\r\n", "\n\n"},
    {"\n\r", "\n\n"},
    {"\r\n\r\n", "\n\n"},
    {"x\r\r\ry", "x\n\n\ny"},
    {"žluť\r\nkůň\r", "žluť\nkůň\n"},
};

// The default limit of 1 MiB (1 << 20 = 1048576 bytes) is far above every case's input, so only
// line-end handling shows in the result.
std::string collect(const std::vector<std::string>& chunks, std::size_t limit = 1 << 20) {
    StreamCollector collector(limit);
    for (const auto& chunk : chunks) collector.append(chunk);
    return collector.text();
}

TEST(StreamCollector, TurnsCrLfAndLoneCrIntoLf) {
    for (const auto& c : LINE_END_CASES) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        EXPECT_EQ(collect({c.input}), c.expected);
    }
}

TEST(StreamCollector, LineEndsDoNotDependOnChunkBoundaries) {
    for (const auto& c : LINE_END_CASES) {
        // Every split point is tried, from 0 to the full size, with an empty chunk in the middle.
        // A CR that ends one chunk must therefore wait for the next non-empty chunk to learn
        // whether an LF follows.
        for (std::size_t split = 0; split <= c.input.size(); ++split) {
            SCOPED_TRACE(testing::PrintToString(c.input) + " split at " + std::to_string(split));
            EXPECT_EQ(collect({c.input.substr(0, split), "", c.input.substr(split)}), c.expected);
        }
        // Byte by byte also cuts the two-byte letters of "žluť" and "kůň" across chunks.
        std::vector<std::string> bytes;
        for (char ch : c.input) bytes.emplace_back(1, ch);
        SCOPED_TRACE(testing::PrintToString(c.input) + " byte by byte");
        EXPECT_EQ(collect(bytes), c.expected);
    }
}

struct LimitCase {
    const char* name;
    std::string input;
    std::size_t limit;
    std::string expected;
    bool truncated;
};

TEST(StreamCollector, KeepsAtMostTheLimitOnACharacterBoundary) {
    // Worked cases: "abž!" with limit 4 keeps a, b and the two bytes of ž, which is exactly 4, and
    // drops "!". "a\r\nb\r\nc" converts to 5 bytes, so limit 4 keeps "a\nb\n". "abc\r\n" converts
    // to exactly 4 bytes, so the LF swallowed after the CR does not count as overflow.
    const std::vector<LimitCase> cases = {
        {"shorter than the limit", "abc", 4, "abc", false},
        {"exactly the limit", "abcd", 4, "abcd", false},
        {"one byte over", "abcde", 4, "abcd", true},
        {"two-byte letter split", "abcž", 4, "abc", true},
        {"two-byte letter whole at the end", "abž!", 4, "abž", true},
        {"three-byte dash split after its lead byte", "ab–", 3, "ab", true},
        {"three-byte dash split after two bytes", "ab–", 4, "ab", true},
        {"four-byte character split", "a\U0001F600", 4, "a", true},
        {"four-byte character whole", "\U0001F600b", 4, "\U0001F600", true},
        {"invalid continuation bytes are kept", "ab\x80\x80\x80\x80z", 6, "ab\x80\x80\x80\x80", true},
        {"limit counts converted text", "a\r\nb\r\nc", 4, "a\nb\n", true},
        {"swallowed LF after CR at the limit", "abc\r\n", 4, "abc\n", false},
        {"zero limit", "a", 0, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StreamCollector collector(c.limit);
        collector.append(c.input);
        EXPECT_EQ(collector.text(), c.expected);
        EXPECT_EQ(collector.truncated(), c.truncated);
    }
}

TEST(StreamCollector, DiscardsEverythingAfterTheCut) {
    // With limit 5, "abc" then "def" fill the text to "abcde". Later chunks, including a CR and
    // its LF, are dropped, and the buffer is not grown to hold them.
    StreamCollector collector(5);
    collector.append("abc");
    collector.append("def");
    collector.append("ghi\r");
    collector.append("\njkl");
    EXPECT_EQ(collector.text(), "abcde");
    EXPECT_TRUE(collector.truncated());
    EXPECT_LE(collector.text().capacity(), 15u);  // short-string buffer at most
}

TEST(StreamCollector, BufferNeverGrowsPastTheLimit) {
    // 1000 chunks of 4096 bytes is 4,096,000 bytes against a limit of 1,000,000. The capacity
    // check shows the collector never reserved beyond the limit.
    const std::size_t limit = 1'000'000;
    StreamCollector collector(limit);
    const std::string chunk(4096, 'x');
    for (int i = 0; i < 1000; ++i) collector.append(chunk);
    EXPECT_EQ(collector.text().size(), limit);
    EXPECT_LE(collector.text().capacity(), limit);
    EXPECT_TRUE(collector.truncated());
}

}  // namespace
}  // namespace lumivex
