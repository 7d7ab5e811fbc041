#include "trevalo_pdf/pdf_literal.h"

#include "trevalo_pdf/text_util.h"

#include <unicode/uchar.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

namespace lumivex {
namespace {

/// "48 69 5C" -> the three bytes.
std::string hex(const char* spaced) {
    std::string out;
    std::string digits;
    for (const char* p = spaced; *p; ++p) {
        if (*p == ' ') continue;
        digits.push_back(*p);
        if (digits.size() == 2) {
            out.push_back(static_cast<char>(std::stoi(digits, nullptr, 16)));
            digits.clear();
        }
    }
    return out;
}

/// The UTF-8 form of a list of code points.
std::string text(std::initializer_list<char32_t> cps) {
    std::string out;
    for (char32_t cp : cps) append_utf8(out, cp);
    return out;
}

struct UnescapeCase {
    const char* input;
    const char* expected;
};

TEST(PdfLiteral, UnescapesTheBody) {
    const UnescapeCase cases[] = {
        {"48 69 5C 28 5C 31 30 31 5C 29", "48 69 28 41 29"},  // Hi\(\101\) -> Hi(A)
        {"5C 31 30 31 32", "41 32"},                          // three octal digits at most
        {"5C 35 78", "05 78"},                                // one digit, then a non-digit
        {"5C 34 30 30", "00"},                                // 400 octal -> low 8 bits
        {"5C 37 37 37", "FF"},
        {"5C 38", "5C 38"},                                   // 8 is no octal digit
        {"5C 71", "5C 71"},                                   // \q is no escape
        {"61 5C", "61 5C"},                                   // final backslash
        {"5C 5C 31 30 31", "5C 31 30 31"},                    // escaped backslash first
        {"5C 0A", "5C 0A"},                                   // no line continuation
        {"5C 6E 5C 72 5C 74 5C 62 5C 66", "0A 0D 09 08 0C"},  // the letter escapes
        {"5C 4E", "5C 4E"},                                   // letters are case-sensitive
        {"0D 0A 0D", "0D 0A 0D"},                             // raw line ends pass unchanged
        {"5C 30 37 5C", "07 5C"},                             // octal run cut by a backslash
        {"5C 33", "03"},                                      // octal run cut by the end
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(pdf_string_to_bytes(hex(c.input)), hex(c.expected));
    }
}

struct DecodeCase {
    const char* bytes;  // a literal body without escapes
    std::string expected;
};

TEST(PdfLiteral, DecodesLiteralsWithTheFirstAcceptingCodec) {
    const DecodeCase cases[] = {
        {"43 61 66 E9", text({'C', 'a', 'f', 0xE9})},        // cut-short UTF-8 -> windows-1250
        {"9E 6C 75 9D 6F 75 E8 6B FD",                       // windows-1250: žluťoučký
         text({0x17E, 'l', 'u', 0x165, 'o', 'u', 0x10D, 'k', 0xFD})},
        {"C3 A9", text({0xE9})},                             // UTF-8
        {"83", text({0x192})},                               // undefined in 1250 -> 1252 ƒ
        {"81", text({0x81})},                                // undefined in both -> ISO-8859-1
        {"FE FF 00 41", text({0x163, 0x2D9, 0x00, 'A'})},    // UTF-16 is not recognised
        {"", ""},
        // The remaining undefined bytes of each code page.
        {"88", text({0x2C6})},
        {"98", text({0x2DC})},
        {"90", text({0x90})},
        {"8D 8F 9D", text({0x164, 0x179, 0x165})},           // defined in windows-1250
        {"83 8D", text({0x83, 0x8D})},                       // fails both code pages
        {"88 9D", text({0x88, 0x9D})},
        {"98 8F", text({0x98, 0x8F})},
        {"83 80", text({0x192, 0x20AC})},                    // 1252 for all bytes or none
        {"EF BB BF 61", text({0xFEFF, 'a'})},                // a BOM stays
        {"EF BF BE", text({0xFFFE})},                        // noncharacters are UTF-8
        {"C0 80", text({0x154, 0x20AC})},                    // overlong: not UTF-8
        {"ED A0 80", text({0xED, 0xA0, 0x20AC})},            // encoded surrogate: not UTF-8
        {"F5 80 80 80", text({0x151, 0x20AC, 0x20AC, 0x20AC})},  // above U+10FFFF
        {"F4 90 80 80", text({0xF4, 0x90, 0x80, 0x80})},      // 0x90 fails both code pages
        {"00 1F 7F", text({0x00, 0x1F, 0x7F})},              // controls are kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(decode_pdf_text_literal(hex(c.bytes)), c.expected);
        EXPECT_EQ(decode_text_bytes(hex(c.bytes)), c.expected);
    }
}

TEST(PdfLiteral, DecodingResolvesEscapesFirst) {
    EXPECT_EQ(decode_pdf_text_literal("Hi\\(\\101\\)"), "Hi(A)");
    EXPECT_EQ(decode_pdf_text_literal("\\351"), text({0xE9}));       // octal E9 -> windows-1250 é
    EXPECT_EQ(decode_pdf_text_literal("\\303\\251"), text({0xE9}));  // UTF-8 é
    EXPECT_EQ(decode_pdf_text_literal("\\777"), text({0x2D9}));      // 0xFF in windows-1250
    EXPECT_EQ(decode_pdf_text_literal("\\400"), std::string(1, '\0'));
    // A body cut at an escaped right parenthesis ends in a backslash.
    EXPECT_EQ(decode_pdf_text_literal("a\\"), "a\\");
}

TEST(PdfLiteral, EveryCodePageByteIsDefinedOrFallsThrough) {
    // A code-page table that passes undefined bytes through as C1 controls
    // would turn every byte into a C1 control here; only 0x81 and 0x90,
    // undefined in both code pages, may reach ISO-8859-1.
    for (int b = 0x80; b <= 0x9F; ++b) {
        SCOPED_TRACE(b);
        const std::string decoded = decode_text_bytes(std::string(1, static_cast<char>(b)));
        const Utf8Char c = decode_utf8_at(decoded, 0);
        ASSERT_EQ(c.length, decoded.size());
        EXPECT_EQ(c.cp == static_cast<char32_t>(b), b == 0x81 || b == 0x90);
    }
    for (int b = 0xA0; b <= 0xFF; ++b) {
        SCOPED_TRACE(b);
        EXPECT_NE(decode_text_bytes(std::string(1, static_cast<char>(b))), "");
    }
}

TEST(PdfLiteral, LongInputsDecodeWhole) {
    // Longer than any conversion buffer: every byte counts, up to the last.
    std::string zs;
    for (int i = 0; i < 20000; ++i) zs += text({0x17E});
    EXPECT_EQ(decode_text_bytes(std::string(20000, '\x9E')), zs);

    std::string ending_in_0x83 = std::string(50000, 'a') + "\xE9\x83";
    std::string expected = std::string(50000, 'a') + text({0xE9, 0x192});  // windows-1252
    EXPECT_EQ(decode_text_bytes(ending_in_0x83), expected);
}

struct DetectCase {
    const char* bytes;
    std::optional<std::string> expected;
};

TEST(PdfLiteral, DetectsText) {
    const DetectCase cases[] = {
        {"", std::nullopt},
        {"48 65 6C 6C 6F 0D 0A", std::string("Hello\r\n")},             // 7 of 7
        {"61 62 63 64 00", std::string("abcd\0", 5)},                   // exactly 0.8 passes
        {"61 62 63 00 00", std::nullopt},                               // 3 of 5
        {"C3 A9 C3 A9 C3 A9 00", std::nullopt},                         // 3 of 4 code points
        {"EF BB BF 61 62 63 64", text({0xFEFF, 'a', 'b', 'c', 'd'})},   // 4 of 5
        {"61 62 A0 63 64", text({'a', 'b', 0xA0, 'c', 'd'})},           // NBSP not printable
        {"FF FE 48 00 69 00", std::nullopt},                            // UTF-16 "Hi": 4 of 6
        {"83 8D 61 62 63", std::nullopt},                               // ISO-8859-1, 3 of 5
        // Edge cases.
        {"0D 0A 09 0A", std::string("\r\n\t\n")},                       // all line breaks
        {"20 20 20", std::string("   ")},                               // the space is printable
        {"00", std::nullopt},
        {"61 C2 AD 62 63", std::nullopt},                               // soft hyphen, 3 of 4
        {"61 C2 AD 62 63 64", text({'a', 0xAD, 'b', 'c', 'd'})},       // 4 of 5
        {"C2 AD C2 AD 61", std::nullopt},                               // 1 of 3
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(try_decode_bytes(hex(c.bytes)), c.expected);
    }
}

TEST(PdfLiteral, PrintableFollowsTheGeneralCategories) {
    struct Case {
        char32_t cp;
        bool printable;
    };
    const Case cases[] = {
        {0x20, true},     {'a', true},     {0x17E, true},   {0x1F600, true},
        {0x00, false},    {0x0A, false},   {0x7F, false},   {0x85, false},   // Cc
        {0x9F, false},    {0xA0, false},   {0x3000, false},                  // Cc, Zs
        {0xAD, false},    {0xFEFF, false}, {0x200B, false},                  // Cf
        {0x2028, false},  {0x2029, false},                                   // Zl, Zp
        {0xE000, false},  {0x10FFFD, false},                                 // Co
        {0x0378, false},  {0xFFFE, false},                                   // Cn
        {0x1E030, true},  // MODIFIER LETTER CYRILLIC SMALL A, new in Unicode 15.0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<std::uint32_t>(c.cp));
        EXPECT_EQ(is_printable_code_point(c.cp), c.printable);
    }
}

TEST(PdfLiteral, UnicodeDatabaseIsAtLeastVersion15) {
    UVersionInfo version;
    u_getUnicodeVersion(version);
    EXPECT_GE(version[0], 15);
}

}  // namespace
}  // namespace lumivex
