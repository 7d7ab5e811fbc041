#pragma once
// Text helpers shared by the report, the scanners and the window.
// All texts are UTF-8; bytes that are not valid UTF-8 are treated as single
// characters that are neither white space nor line boundaries.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumivex {

/// The 29 white-space code points: U+0009..U+000D, U+001C..U+001F, U+0020,
/// U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F,
/// U+3000. Zero-width characters (U+200B, U+FEFF) are not white space.
bool is_white_space(char32_t cp);

/// Line boundaries: LF, CR, U+000B, U+000C, U+001C..U+001E, U+0085, U+2028,
/// U+2029 (CR LF is one boundary, handled by the split functions).
bool is_line_boundary(char32_t cp);

/// Decodes the code point at `pos`; invalid or truncated UTF-8 yields the
/// single byte's value with length 1 and `valid` false.
struct Utf8Char {
    char32_t cp;
    std::size_t length;
    bool valid;
};
Utf8Char decode_utf8_at(std::string_view text, std::size_t pos);

/// True when every byte belongs to a well-formed UTF-8 sequence.
bool is_valid_utf8(std::string_view text);

/// Appends the UTF-8 form of `cp` to `out`.
void append_utf8(std::string& out, char32_t cp);

/// White space removed at both ends.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);

/// True when trimming leaves nothing.
bool is_blank(std::string_view text);

/// Splits at every line boundary; the boundaries are removed and a final
/// boundary does not produce an empty last line ("a\r\nb\n" -> "a", "b").
std::vector<std::string_view> split_lines(std::string_view text);

/// Like split_lines, but each line keeps its own line end (CR LF kept whole).
/// A last line without a line end is a line too; an empty text gives none.
std::vector<std::string_view> split_lines_keep_ends(std::string_view text);

/// Number of code points.
std::size_t utf8_length(std::string_view text);

/// The first `count` code points (the whole text when it is shorter).
std::string_view utf8_prefix(std::string_view text, std::size_t count);

/// The final component of a path: the text after its last '/'.
std::string_view path_file_name(std::string_view path);

}  // namespace lumivex
