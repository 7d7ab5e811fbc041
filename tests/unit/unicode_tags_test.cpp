/*
 * Tests that text spelled by Unicode tag characters is pulled out of mixed text, and that those
 * characters are stripped from text. Tags that follow a region flag spell nothing, while a later
 * run of tags in the same string still counts. Malformed bytes pass through removal unchanged.
 */
#include "trevalo_pdf/unicode_tags.h"

#include <gtest/gtest.h>

namespace lumivex {
namespace {

// "Hi" in tag characters, and the flag of England (U+1F3F4, tags "gbeng", cancel tag).
const char* const TAGS_HI = "\xF3\xA0\x81\x88\xF3\xA0\x81\xA9";
const char* const FLAG_ENGLAND =
    "\xF0\x9F\x8F\xB4\xF3\xA0\x81\xA7\xF3\xA0\x81\xA2\xF3\xA0\x81\xA5\xF3\xA0\x81\xAE\xF3\xA0\x81\xA7\xF3\xA0\x81\xBF";

TEST(UnicodeTags, TheTextTheTagsSpell) {
    EXPECT_EQ(text_spelled_by_tags("plain text"), "");
    EXPECT_EQ(text_spelled_by_tags(std::string("Dear ") + TAGS_HI + " reader"), "Hi");
    EXPECT_EQ(text_spelled_by_tags(std::string("Go ") + FLAG_ENGLAND + "!"), "") << "a region flag spells nothing";
    EXPECT_EQ(text_spelled_by_tags(std::string(FLAG_ENGLAND) + " " + TAGS_HI), "Hi");
    EXPECT_EQ(text_spelled_by_tags("\xF3\xA0\x80\x81"), "") << "the language tag U+E0001 spells nothing";
}

TEST(UnicodeTags, RemovedFromText) {
    EXPECT_EQ(without_tag_characters(std::string("a") + TAGS_HI + "b"), "ab");
    // The trailing bytes begin a four-byte sequence but end early, so removal must not treat them
    // as a tag character.
    EXPECT_EQ(without_tag_characters("\xFF\xF3\xA0"), "\xFF\xF3\xA0") << "invalid bytes stay";
}

}  // namespace
}  // namespace lumivex
