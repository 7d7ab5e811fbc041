/*
 * Finds and removes Unicode tag characters by walking the text with decode_utf8_at.
 * text_spelled_by_tags maps each tag in U+E0020..U+E007E to the ASCII character it mirrors, except
 * tags that belong to a region-flag sequence. without_tag_characters copies everything else byte
 * for byte.
 */
#include "trevalo_pdf/unicode_tags.h"

#include "trevalo_pdf/text_util.h"

namespace lumivex {

namespace {

constexpr char32_t FIRST_TAG = 0xE0000;
constexpr char32_t LAST_TAG = 0xE007F;
// Equal to LAST_TAG, so the cancel test must come before is_tag_character; otherwise the cancel
// tag would be spelled as character 0x7F.
constexpr char32_t CANCEL_TAG = 0xE007F;
constexpr char32_t WAVING_BLACK_FLAG = 0x1F3F4;

}  // namespace

bool is_tag_character(char32_t cp) { return cp >= FIRST_TAG && cp <= LAST_TAG; }

std::string text_spelled_by_tags(std::string_view text) {
    std::string spelled;
    // Every tag character is encoded F3 A0 xx xx: most texts have none.
    if (text.find("\xF3\xA0") == std::string_view::npos) return spelled;
    bool in_flag = false;  // after U+1F3F4, until the cancel tag
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Char ch = decode_utf8_at(text, pos);
        pos += ch.length;
        // An invalid byte becomes 0, which is not a tag, so it ends a flag sequence like any other
        // character.
        const char32_t cp = ch.valid ? ch.cp : 0;
        if (cp == WAVING_BLACK_FLAG) {
            in_flag = true;
        } else if (cp == CANCEL_TAG) {
            in_flag = false;
        } else if (is_tag_character(cp)) {
            // Tags U+E0020..U+E007E spell the printable ASCII characters.
            if (!in_flag && cp >= FIRST_TAG + 0x20) spelled += static_cast<char>(cp - FIRST_TAG);
        } else {
            // Any character other than a tag ends a flag sequence, so tags after plain text are
            // spelled again.
            in_flag = false;
        }
    }
    return spelled;
}

std::string without_tag_characters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Char ch = decode_utf8_at(text, pos);
        // Invalid bytes are copied unchanged, so only well-formed tag sequences are removed.
        if (!(ch.valid && is_tag_character(ch.cp))) out.append(text.substr(pos, ch.length));
        pos += ch.length;
    }
    return out;
}

}  // namespace lumivex
