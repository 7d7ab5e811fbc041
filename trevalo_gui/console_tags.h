#pragma once
// Which colour each line of an analysis text gets in the console. Plain text
// in, plain data out: no widgets here.

#include <string_view>
#include <vector>

namespace lumivex::gui {

/// The console's two colour tags, or none.
enum class ConsoleTag { none, warn, hidden };

/// The tag of one line: its leading white space is skipped, then "[!]" or
/// "INFO:" give warn, "Text:", "Hodnota:" or "Obsah (textově):" give hidden,
/// anything else none. The prefixes are exact and case-sensitive. UTF-8.
ConsoleTag tag_for_line(std::string_view line);

/// A piece of the text that is inserted with one tag.
struct TaggedRun {
    ConsoleTag tag;
    std::string_view text;  ///< whole lines, each with its own line end
};

/// Splits `text` at every line end (each line keeps its own), tags each line
/// and joins neighbouring lines with the same tag into one run. The runs
/// concatenated give `text` back unchanged; an empty text gives none.
std::vector<TaggedRun> tag_runs(std::string_view text);

}  // namespace lumivex::gui
