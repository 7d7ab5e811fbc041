#pragma once
// PDF literal strings and the decoding of raw bytes into text.
//
// Bytes travel in std::string (one byte per char); texts are UTF-8. Every
// function here is pure: it reads only its argument and cannot fail.

#include <optional>
#include <string>
#include <string_view>

namespace lumivex {

/// Resolves the backslash escapes of a literal string's body (the bytes
/// between its outer parentheses): \n \r \t \b \f \( \) \\ become their byte;
/// up to three octal digits become one byte (value modulo 256); a backslash
/// before anything else, or at the very end, stays together with what follows.
/// No line continuation, no end-of-line normalisation.
std::string pdf_string_to_bytes(std::string_view s);

/// Decodes bytes with the first codec that accepts all of them: strict UTF-8,
/// windows-1250, windows-1252, ISO-8859-1 (the last accepts everything).
/// The two code pages reject their five undefined bytes each.
std::string decode_text_bytes(std::string_view bytes);

/// The text of a literal body: its escapes resolved, then decoded as above.
std::string decode_pdf_text_literal(std::string_view literal);

/// A code point is printable unless its general category is Cc, Cf, Cs, Co,
/// Cn, Zl, Zp or Zs; the space U+0020 is printable.
bool is_printable_code_point(char32_t cp);

/// The bytes decoded as above, or nothing when the input is empty or fewer
/// than 80 % of the decoded code points are printable or CR, LF, tab.
std::optional<std::string> try_decode_bytes(std::string_view b);

}  // namespace lumivex
