#pragma once
// Unicode tag characters (U+E0000..U+E007F) mirror ASCII and have no glyph
// in ordinary fonts: a reader of the page sees nothing where they stand,
// while a program reading the text, a language model among them, reads the
// message they spell. Their one ordinary use is the flag of a region, an
// emoji sequence that begins with U+1F3F4 and ends with U+E007F.

#include <string>
#include <string_view>

namespace lumivex {

bool is_tag_character(char32_t cp);

/// The ASCII text that the tag characters of `text` spell, in order,
/// leaving out those of region flags; empty when there are none.
std::string text_spelled_by_tags(std::string_view text);

/// `text` without any tag character.
std::string without_tag_characters(std::string_view text);

}  // namespace lumivex
