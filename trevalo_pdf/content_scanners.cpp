#include "content_scanners.h"

#include "errors.h"
#include "pdf_literal.h"

#include <re2/re2.h>

#include <array>
#include <charconv>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>
#include <string_view>

namespace lumivex {
namespace {

// The patterns read the content one byte per character. RE2's own \s, \d and
// \w differ from the classes the patterns were written for, so the classes are
// spelled out as byte sets.
#define WS "[\\x09-\\x0D\\x1C-\\x20\\x85\\xA0]"
#define DIGIT "[0-9]"
#define WORD "[0-9A-Z_a-z\\xAA\\xB2\\xB3\\xB5\\xB9\\xBA\\xBC-\\xBE\\xC0-\\xD6\\xD8-\\xF6\\xF8-\\xFF]"

enum class DotAll { no, yes };

/// A fixed pattern over Latin-1 bytes. RE2 is leftmost-first like a
/// backtracking engine, so greedy and lazy repetition pick the same matches,
/// but its searches stay linear in the text: a lazy group whose terminator
/// never comes costs one pass, not one pass per starting point.
RE2 compile(const char* pattern, DotAll dot_all) {
    RE2::Options options;
    options.set_encoding(RE2::Options::EncodingLatin1);
    options.set_dot_nl(dot_all == DotAll::yes);
    options.set_case_sensitive(true);
    options.set_log_errors(false);  // the worker's error stream is shown to the user
    return RE2(pattern, options);
}

const RE2& checked(const RE2& re) {
    if (!re.ok()) throw std::logic_error("content pattern does not compile: " + re.error());
    return re;
}

const RE2& properties_pattern() {
    static const RE2 re(compile("/Properties" WS "*<<([^>]*)>>", DotAll::yes));
    return checked(re);
}
const RE2& reference_entry_pattern() {
    static const RE2 re(compile("/(" WORD "+)" WS "+(" DIGIT "+)" WS "+0" WS "+R", DotAll::no));
    return checked(re);
}
const RE2& optional_content_section_pattern() {
    static const RE2 re(compile("/OC" WS "*/(" WORD "+)" WS "+BDC(.*?)EMC", DotAll::yes));
    return checked(re);
}
const RE2& literal_pattern() {
    static const RE2 re(compile("\\((.*?)\\)", DotAll::yes));
    return checked(re);
}
const RE2& render_mode_segment_pattern() {
    static const RE2 re(compile("(" DIGIT "+)" WS "+Tr(.*?)(?:TJ|Tj)", DotAll::yes));
    return checked(re);
}
const RE2& resources_pattern() {
    static const RE2 re(compile("/Resources" WS "*<<([^>]*)>>", DotAll::yes));
    return checked(re);
}
const RE2& ext_g_state_pattern() {
    static const RE2 re(compile("/ExtGState" WS "*<<([^>]*)>>", DotAll::yes));
    return checked(re);
}
const RE2& alpha_pattern(std::string_view key) {
    static const RE2 stroking(compile("/CA" WS "+([0-9]*\\.?[0-9]+)", DotAll::no));
    static const RE2 non_stroking(compile("/ca" WS "+([0-9]*\\.?[0-9]+)", DotAll::no));
    return checked(key == "CA" ? stroking : non_stroking);
}

#undef WS
#undef DIGIT
#undef WORD

/// A match's whole text (index 0) and its capture groups.
template <std::size_t Groups>
using Match = std::array<std::string_view, Groups + 1>;

/// The leftmost match that begins at or after `from`.
template <std::size_t Groups>
bool search(const RE2& re, std::string_view text, std::size_t from, Match<Groups>& match) {
    std::array<re2::StringPiece, Groups + 1> pieces;
    const re2::StringPiece subject(text.data(), text.size());
    if (!re.Match(subject, from, text.size(), RE2::UNANCHORED, pieces.data(),
                  static_cast<int>(pieces.size())))
        return false;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        match[i] = pieces[i].data() ? std::string_view(pieces[i].data(), pieces[i].size())
                                    : std::string_view();
    return true;
}

/// Calls `on_match` for successive non-overlapping matches, left to right,
/// each search resuming where the previous match ended.
template <std::size_t Groups, typename OnMatch>
void find_all(const RE2& re, std::string_view text, OnMatch on_match) {
    Match<Groups> match;
    std::size_t from = 0;
    while (from <= text.size() && search<Groups>(re, text, from, match)) {
        on_match(match);
        const auto end = static_cast<std::size_t>(match[0].data() - text.data()) + match[0].size();
        // None of the patterns can match the empty string; the guard only keeps
        // the loop finite if one ever could.
        from = match[0].empty() ? end + 1 : end;
    }
}

/// A run of ASCII digits as a number; runs too long for an int64 saturate, which
/// keeps them unequal to every object number and to 3.
std::int64_t parse_digits(std::string_view digits) {
    constexpr std::int64_t cap = std::numeric_limits<std::int64_t>::max() / 10 - 10;
    std::int64_t value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
        if (value > cap) return cap;
    }
    return value;
}

/// An object number that can exist in a document's object table.
bool is_possible_object_number(std::int64_t n) { return n > 0 && n <= INT_MAX; }

/// An unsigned decimal without exponent ("0.05", ".05", "5") as the nearest
/// double, as strtod would read it: too many integer digits give infinity,
/// too small a fraction gives zero.
double parse_decimal(std::string_view text) {
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value,
                                        std::chars_format::fixed);
    if (result.ec == std::errc::result_out_of_range) {
        const std::string_view integer_part = text.substr(0, text.find('.'));
        const bool large = integer_part.find_first_not_of('0') != std::string_view::npos;
        return large ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return value;
}

void append_literals(std::string_view section, std::vector<std::string>& texts) {
    find_all<1>(literal_pattern(), section,
                [&](const Match<1>& m) { texts.push_back(decode_pdf_text_literal(m[1])); });
}

// One of the page's texts, or null when reading it failed. Only a PdfError
// counts as a failed read; running out of memory passes on.
const std::string* read_page_text(const PageSyntax& page, const std::string& (PageSyntax::*read)() const) {
    try {
        return &(page.*read)();
    } catch (const PdfError&) {
        return nullptr;
    }
}

}  // namespace

std::vector<std::string> extract_hidden_layer_texts(const PageSyntax& page,
                                                    const std::set<int>& hidden_layer_xrefs) {
    std::vector<std::string> texts;
    if (hidden_layer_xrefs.empty()) return texts;

    const std::string* page_object_text = read_page_text(page, &PageSyntax::page_object_text);
    if (page_object_text == nullptr) return texts;
    const std::string& page_object = *page_object_text;

    std::map<std::string, std::int64_t, std::less<>> name_to_xref;
    Match<1> properties;
    if (search<1>(properties_pattern(), page_object, 0, properties)) {
        find_all<2>(reference_entry_pattern(), properties[1], [&](const Match<2>& m) {
            name_to_xref.insert_or_assign(std::string(m[1]), parse_digits(m[2]));
        });
    }
    if (name_to_xref.empty()) return texts;

    const std::string* content_text = read_page_text(page, &PageSyntax::page_content_text);
    if (content_text == nullptr) return texts;
    const std::string& content = *content_text;

    find_all<2>(optional_content_section_pattern(), content, [&](const Match<2>& m) {
        const auto entry = name_to_xref.find(m[1]);
        if (entry == name_to_xref.end()) return;
        const std::int64_t xref = entry->second;
        if (!is_possible_object_number(xref) || !hidden_layer_xrefs.contains(static_cast<int>(xref)))
            return;
        append_literals(m[2], texts);
    });
    return texts;
}

std::vector<std::string> extract_render_mode_3_texts(const PageSyntax& page) {
    std::vector<std::string> texts;
    const std::string* content_text = read_page_text(page, &PageSyntax::page_content_text);
    if (content_text == nullptr) return texts;
    const std::string& content = *content_text;
    find_all<2>(render_mode_segment_pattern(), content, [&](const Match<2>& m) {
        if (parse_digits(m[1]) != 3) return;
        append_literals(m[2], texts);
    });
    return texts;
}

std::vector<AlphaSuspect> detect_low_alpha_extgstate(const PageSyntax& page, double alpha_threshold) {
    std::vector<AlphaSuspect> suspects;
    const std::string* page_object_text = read_page_text(page, &PageSyntax::page_object_text);
    if (page_object_text == nullptr) return suspects;
    const std::string& page_object = *page_object_text;

    Match<1> resources;
    if (!search<1>(resources_pattern(), page_object, 0, resources)) return suspects;
    const auto resources_start = static_cast<std::size_t>(resources[0].data() - page_object.data());
    Match<1> ext_g_state;
    if (!search<1>(ext_g_state_pattern(), page_object, resources_start, ext_g_state)) return suspects;

    find_all<2>(reference_entry_pattern(), ext_g_state[1], [&](const Match<2>& m) {
        const std::int64_t xref = parse_digits(m[2]);
        // A number beyond the object table cannot be read, like any failed read.
        if (xref > INT_MAX) return;
        std::string state;
        try {
            state = page.object_text(static_cast<int>(xref));
        } catch (const PdfError&) {
            return;
        }
        for (const char* key : {"CA", "ca"}) {
            Match<1> value;
            if (!search<1>(alpha_pattern(key), state, 0, value)) continue;
            const double val = parse_decimal(value[1]);
            if (val < alpha_threshold) suspects.push_back({std::string(m[1]), key, val});
        }
    });
    return suspects;
}

}  // namespace lumivex
