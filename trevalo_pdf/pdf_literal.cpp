#include "pdf_literal.h"

#include "text_util.h"

#include <unicode/uchar.h>

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <new>
#include <stdexcept>

namespace lumivex {
namespace {

bool is_octal_digit(char c) { return c >= '0' && c <= '7'; }

/// The byte a backslash followed by `c` stands for, or -1 when `c` is not in
/// the escape table.
int escaped_byte(char c) {
    switch (c) {
    case 'n': return 0x0A;
    case 'r': return 0x0D;
    case 't': return 0x09;
    case 'b': return 0x08;
    case 'f': return 0x0C;
    case '(': return 0x28;
    case ')': return 0x29;
    case '\\': return 0x5C;
    default: return -1;
    }
}

std::optional<std::string> decode_strict_utf8(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Utf8Char c = decode_utf8_at(bytes, pos);
        if (!c.valid) return std::nullopt;
        pos += c.length;
    }
    return std::string(bytes);
}

/// One glibc iconv conversion from a single-byte code page to UTF-8. glibc's
/// tables for windows-1250 and windows-1252 leave the undefined bytes unmapped
/// (EILSEQ) rather than passing them through as C1 controls, which is exactly
/// the all-or-nothing behaviour the decoding chain needs.
class CodePageDecoder {
public:
    explicit CodePageDecoder(const char* code_page) : name_(code_page) {
        cd_ = iconv_open("UTF-8", code_page);
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            if (errno == ENOMEM) throw std::bad_alloc();
            // A C library without this code page is a broken installation,
            // not a property of the document: report it rather than guess.
            throw std::runtime_error(std::string("iconv: no converter from ") + code_page +
                                     " to UTF-8: " + std::strerror(errno));
        }
    }
    ~CodePageDecoder() { iconv_close(cd_); }
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    std::optional<std::string> decode(std::string_view bytes) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // fresh state
        // Converted through a small buffer so that the output costs only its
        // own size: embedded files can be large and the worker's address
        // space is limited.
        std::string out;
        out.reserve(bytes.size());
        char* in = const_cast<char*>(bytes.data());  // iconv's historic signature
        std::size_t in_left = bytes.size();
        char chunk[16384];
        while (in_left > 0) {
            char* dst = chunk;
            std::size_t out_left = sizeof chunk;
            const std::size_t rc = iconv(cd_, &in, &in_left, &dst, &out_left);
            out.append(chunk, static_cast<std::size_t>(dst - chunk));
            if (rc != static_cast<std::size_t>(-1)) continue;
            if (errno == E2BIG) continue;  // chunk full: go on converting
            if (errno == EILSEQ || errno == EINVAL) return std::nullopt;
            throw std::runtime_error(std::string("iconv from ") + name_ + " failed: " +
                                     std::strerror(errno));
        }
        return out;
    }

private:
    const char* name_;
    iconv_t cd_;
};

std::string decode_latin1(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char b : bytes) append_utf8(out, static_cast<unsigned char>(b));
    return out;
}

}  // namespace

std::string pdf_string_to_bytes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c != '\\' || i + 1 == s.size()) {
            out.push_back(c);
            ++i;
            continue;
        }
        const char next = s[i + 1];
        if (const int byte = escaped_byte(next); byte >= 0) {
            out.push_back(static_cast<char>(byte));
            i += 2;
        } else if (is_octal_digit(next)) {
            unsigned value = 0;
            std::size_t j = i + 1;
            for (int taken = 0; taken < 3 && j < s.size() && is_octal_digit(s[j]); ++taken, ++j)
                value = value * 8 + static_cast<unsigned>(s[j] - '0');
            out.push_back(static_cast<char>(value & 0xFF));
            i = j;
        } else {
            // Not an escape: the backslash stays, and the byte after it is
            // taken as an ordinary byte on the next round.
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

std::string decode_text_bytes(std::string_view bytes) {
    if (auto text = decode_strict_utf8(bytes)) return std::move(*text);
    // One converter per thread, opened on first use: iconv descriptors carry
    // conversion state and must not be shared between threads.
    thread_local CodePageDecoder cp1250("WINDOWS-1250");
    if (auto text = cp1250.decode(bytes)) return std::move(*text);
    thread_local CodePageDecoder cp1252("WINDOWS-1252");
    if (auto text = cp1252.decode(bytes)) return std::move(*text);
    return decode_latin1(bytes);
}

std::string decode_pdf_text_literal(std::string_view literal) {
    return decode_text_bytes(pdf_string_to_bytes(literal));
}

bool is_printable_code_point(char32_t cp) {
    if (cp == 0x20) return true;
    switch (u_charType(static_cast<UChar32>(cp))) {
    case U_CONTROL_CHAR:        // Cc
    case U_FORMAT_CHAR:         // Cf
    case U_SURROGATE:           // Cs
    case U_PRIVATE_USE_CHAR:    // Co
    case U_UNASSIGNED:          // Cn
    case U_LINE_SEPARATOR:      // Zl
    case U_PARAGRAPH_SEPARATOR: // Zp
    case U_SPACE_SEPARATOR:     // Zs
        return false;
    default:
        return true;
    }
}

std::optional<std::string> try_decode_bytes(std::string_view b) {
    std::string text = decode_text_bytes(b);
    if (text.empty()) return std::nullopt;
    std::size_t length = 0;
    std::size_t counted = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Char c = decode_utf8_at(text, pos);
        pos += c.length;
        ++length;
        if (c.cp == 0x0D || c.cp == 0x0A || c.cp == 0x09 || is_printable_code_point(c.cp))
            ++counted;
    }
    if (static_cast<double>(counted) / static_cast<double>(length) < 0.8) return std::nullopt;
    return text;
}

}  // namespace lumivex
