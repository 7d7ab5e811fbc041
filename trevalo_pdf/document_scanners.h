#pragma once
// Document-level notices: objects with actions, scripts, launches or links;
// the text of the document information; the embedded files and their text.
// These lines are notices only: nothing here makes a document suspicious.

#include <optional>
#include <string>
#include <string_view>

#include <vector>

#include "trevalo_pdf/findings.h"

namespace lumivex {

namespace mu {
class Document;
}

/// An object whose compact text holds one of the action keys.
struct ActionFinding {
    std::string key;      ///< "/OpenAction", "/AA", "/JS", "/JavaScript", "/Launch" or "/URI"
    std::string snippet;  ///< up to 80 characters before the key and 160 from it, LF and CR as blanks
};

/// Tests the action keys in order as plain, case-sensitive substrings of
/// `object_text` (one character per byte) and describes the first that occurs.
std::optional<ActionFinding> find_action_key(std::string_view object_text);

/// The line printed for a finding: "    Objekt {xref}, klíč {key}: {snippet}"
/// with the snippet cut to 200 characters (bytes shown as Latin-1 in UTF-8).
std::string format_action_line(int xref, const ActionFinding& finding);

/// Appends the indented text of an embedded file to `details`: a heading
/// line, then the text cut to 1000 code points with "... [zkráceno]"
/// appended, split into lines, each after 12 blanks.
void append_embedded_text(std::string_view text, std::vector<std::string>& details);

/// Lists the objects that carry actions, scripts, launches or links: one
/// notice of kind "actions".
void detect_pdf_actions(const mu::Document& doc, FindingSink& sink);

/// Lists the document information text (a notice of kind "metadata") and
/// then the embedded files (a notice "embedded_files", then one record
/// "embedded_file" per file, each with its listing line and text).
void analyze_metadata_and_embedded(const mu::Document& doc, FindingSink& sink);

}  // namespace lumivex
