/*
 * Colours console lines by their leading words: warning prefixes win over hidden-text prefixes,
 * and consecutive lines with the same tag are merged into one run.
 */
#include "trevalo_gui/console_tags.h"

#include "trevalo_pdf/text_util.h"

namespace lumivex::gui {

namespace {

constexpr std::string_view WARN_PREFIXES[] = {"[!]", "INFO:"};
// The third prefix is written as UTF-8 bytes, since lines arrive as raw UTF-8.
constexpr std::string_view HIDDEN_PREFIXES[] = {"Text:", "Hodnota:", "Obsah (textov\xC4\x9B):"};

template <std::size_t N>
bool starts_with_any(std::string_view text, const std::string_view (&prefixes)[N]) {
    for (std::string_view prefix : prefixes)
        if (text.starts_with(prefix)) return true;
    return false;
}

}  // namespace

ConsoleTag tag_for_line(std::string_view line) {
    // Leading white space is skipped, so indented report lines are tagged too.
    const std::string_view test = trim_start(line);
    if (starts_with_any(test, WARN_PREFIXES)) return ConsoleTag::warn;
    if (starts_with_any(test, HIDDEN_PREFIXES)) return ConsoleTag::hidden;
    return ConsoleTag::none;
}

std::vector<TaggedRun> tag_runs(std::string_view text) {
    std::vector<TaggedRun> runs;
    for (std::string_view line : split_lines_keep_ends(text)) {
        const ConsoleTag tag = tag_for_line(line);
        // Lines are consecutive views into `text`, so a run grows by widening.
        if (!runs.empty() && runs.back().tag == tag) {
            runs.back().text = std::string_view(runs.back().text.data(), runs.back().text.size() + line.size());
        } else {
            runs.push_back({tag, line});
        }
    }
    return runs;
}

}  // namespace lumivex::gui
