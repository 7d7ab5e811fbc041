/*
 * Provides the UTF-8 primitives the rest of the program builds on. decode_utf8_at reads one code
 * point at a byte offset, and every other function walks a text by calling it and advancing by the
 * returned length. An invalid or truncated sequence comes back as one byte marked not valid, so
 * every walk advances at least one byte and always terminates. Such bytes are then treated as
 * ordinary characters, neither white space nor line boundaries. Trimming and splitting return
 * views into the input, so the input must outlive their results.
 */
#include "text_util.h"

namespace lumivex {

bool is_white_space(char32_t cp) {
    // Below U+0021 only tab through CR and U+001C through space count; NUL and the other controls
    // do not.
    if (cp <= 0x20) return (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x20);
    switch (cp) {
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
        return true;
    default:
        return cp >= 0x2000 && cp <= 0x200A;
    }
}

bool is_line_boundary(char32_t cp) {
    switch (cp) {
    case 0x0A: case 0x0B: case 0x0C: case 0x0D:
    case 0x1C: case 0x1D: case 0x1E:
    case 0x85: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

Utf8Char decode_utf8_at(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80) return {b0, 1, true};

    std::size_t length;
    char32_t cp;
    char32_t min;
    // Only the second byte's range depends on the lead byte. It rules out overlong forms after E0
    // and F0, surrogates after ED, and code points above U+10FFFF after F4.
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // C0 and C1 could only begin overlong two-byte forms, so they fall through to the invalid
    // case.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2; cp = b0 & 0x1F; min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3; cp = b0 & 0x0F; min = 0x800;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4; cp = b0 & 0x07; min = 0x10000;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return {b0, 1, false};
    }
    // A sequence cut off by the end of the text is invalid rather than read past the end.
    if (pos + length > text.size()) return {b0, 1, false};
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char b = byte(pos + i);
        const unsigned char l = i == 1 ? lo : 0x80;
        const unsigned char h = i == 1 ? hi : 0xBF;
        if (b < l || b > h) return {b0, 1, false};
        // Each continuation byte adds six bits. For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9
        // with length 2.
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min) return {b0, 1, false};
    return {cp, length, true};
}

bool is_valid_utf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Char c = decode_utf8_at(text, pos);
        if (!c.valid) return false;
        pos += c.length;
    }
    return true;
}

// Picks the shortest form for the value. For example, 0xE9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 =
// A9.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

namespace {

bool is_space_char(const Utf8Char& c) { return c.valid && is_white_space(c.cp); }
bool is_boundary_char(const Utf8Char& c) { return c.valid && is_line_boundary(c.cp); }

template <typename Emit>
void for_each_line(std::string_view text, bool keep_ends, Emit emit) {
    std::size_t start = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const Utf8Char c = decode_utf8_at(text, pos);
        if (!is_boundary_char(c)) {
            pos += c.length;
            continue;
        }
        std::size_t end = pos + c.length;
        // CR directly followed by LF is taken as one boundary, so "a\r\nb" gives "a" and "b" with
        // no empty line between them.
        if (c.cp == '\r' && end < text.size() && text[end] == '\n') ++end;
        // With keep_ends the line runs up to the end of the boundary, including both bytes of CR
        // LF; without it the line stops where the boundary begins.
        emit(text.substr(start, (keep_ends ? end : pos) - start));
        start = pos = end;
    }
    // Text after the last boundary becomes a final line. A text ending in a boundary adds no empty
    // line, and an empty text emits nothing.
    if (start < text.size()) emit(text.substr(start));
}

}  // namespace

std::string_view trim_start(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const Utf8Char c = decode_utf8_at(text, pos);
        if (!is_space_char(c)) break;
        pos += c.length;
    }
    return text.substr(pos);
}

std::string_view trim(std::string_view text) {
    text = trim_start(text);
    // An ASCII byte is always a character of its own (no sequence, valid or
    // not, takes one in), so the end is trimmed backwards while it is ASCII.
    while (!text.empty()) {
        const auto last = static_cast<unsigned char>(text.back());
        if (last >= 0x80) break;
        if (!is_white_space(last)) return text;
        text.remove_suffix(1);
    }
    // A non-ASCII byte at the end cannot be stepped back over safely, so the text is decoded
    // forwards instead. For "a" followed by U+00A0, end stays at 1 after 'a' and the no-break
    // space is dropped.
    std::size_t end = 0;  // end of the last character that is not white space
    std::size_t pos = 0;
    while (pos < text.size()) {
        const Utf8Char c = decode_utf8_at(text, pos);
        pos += c.length;
        if (!is_space_char(c)) end = pos;
    }
    return text.substr(0, end);
}

// Trimming the start is enough, because it leaves nothing only when every character is white
// space.
bool is_blank(std::string_view text) { return trim_start(text).empty(); }

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for_each_line(text, false, [&](std::string_view line) { lines.push_back(line); });
    return lines;
}

std::vector<std::string_view> split_lines_keep_ends(std::string_view text) {
    std::vector<std::string_view> lines;
    for_each_line(text, true, [&](std::string_view line) { lines.push_back(line); });
    return lines;
}

std::size_t utf8_length(std::string_view text) {
    std::size_t count = 0;
    // An invalid byte counts as one character, matching how every walk in this module steps over
    // it.
    for (std::size_t pos = 0; pos < text.size(); pos += decode_utf8_at(text, pos).length) ++count;
    return count;
}

std::string_view utf8_prefix(std::string_view text, std::size_t count) {
    std::size_t pos = 0;
    // The walk advances whole sequences, so the prefix never splits a valid character.
    for (std::size_t n = 0; n < count && pos < text.size(); ++n) pos += decode_utf8_at(text, pos).length;
    return text.substr(0, pos);
}

std::string_view path_file_name(std::string_view path) {
    // Only '/' separates components. A path without one comes back whole, and a trailing '/' gives
    // an empty name.
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace lumivex
