/*
 * Scans a whole document for notices and hands them to a FindingSink. detect_pdf_actions prints
 * every object from 1 up to the cross-reference length and keeps the first action key found in
 * each, then records them all as one notice. analyze_metadata_and_embedded records the document
 * information entries, then walks the EmbeddedFiles name tree and records a heading followed by
 * one record per file. Any object, entry or stream that fails with a PdfError is skipped or ends
 * its listing. A checkpoint follows each larger step and each embedded file.
 */
#include "trevalo_pdf/document_scanners.h"

#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <vector>

#include "trevalo_pdf/errors.h"
#include "trevalo_pdf/mupdf/document.h"
#include "trevalo_pdf/pdf_literal.h"
#include "trevalo_pdf/text_util.h"

namespace lumivex {

namespace {

// Tested in this order, so an object holding both "/URI" and "/AA" reports "/AA", whichever of the
// two comes first in the text.
constexpr std::array<std::string_view, 6> ACTION_KEYS = {"/OpenAction", "/AA",     "/JS",
                                                         "/JavaScript", "/Launch", "/URI"};
// A key at byte 500 gives a snippet of bytes 420 to 659; at byte 50 it gives bytes 0 to 209, or
// fewer at the text's end.
constexpr std::size_t CONTEXT_BEFORE = 80;
constexpr std::size_t CONTEXT_FROM = 160;
// Counted in bytes of the snippet, before any byte is converted to UTF-8.
constexpr std::size_t PRINTED_SNIPPET = 200;
constexpr std::size_t LONGEST_EMBEDDED_TEXT = 1000;
// Depth 0 is the root, so 65 levels pass and a node at depth 65 throws.
constexpr int MAX_NAME_TREE_DEPTH = 64;

// Objects are printed one character per byte; the report is UTF-8.
std::string latin1_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    // The cast passes each byte as its value 0 to 255; a plain char would pass bytes above 0x7F as
    // negative values.
    for (const char c : bytes) append_utf8(out, static_cast<unsigned char>(c));
    return out;
}

struct MetadataEntry {
    const char* word;  // printed in the report
    const char* key;   // document information entry
};
// The report lists the entries in this order, whatever their order in the information dictionary.
constexpr std::array<MetadataEntry, 6> METADATA = {{{"title", "Title"},
                                                     {"subject", "Subject"},
                                                     {"keywords", "Keywords"},
                                                     {"author", "Author"},
                                                     {"creator", "Creator"},
                                                     {"producer", "Producer"}}};

void report_metadata(const mu::Document& doc, FindingSink& sink) {
    Finding notice;
    notice.record_class = RecordClass::notice;
    notice.kind = "metadata";
    // All entries share one notice; an entry that is missing or only whitespace is left out, and
    // if none remain, nothing is recorded.
    for (const MetadataEntry& entry : METADATA) {
        const std::optional<std::string> value = doc.info_entry(entry.key);
        if (!value) continue;
        const std::string_view text = trim(*value);
        if (text.empty()) continue;
        notice.details.push_back("    " + std::string(entry.word) + ": " + std::string(text));
    }
    if (notice.details.empty()) return;
    notice.head = "INFO: Dokument obsahuje text v metadatech:";
    sink.record(notice);
}

struct EmbeddedFile {
    std::string name;
    std::optional<long long> length;
    mu::ObjRef stream;  // the embedded file stream, or null
};

// The embedded file stream of a /Filespec dictionary: /EF /F, else /EF /UF.
mu::ObjRef embedded_stream(const mu::ObjRef& filespec) {
    const mu::ObjRef ef = filespec.get("EF");
    mu::ObjRef stream = ef.get("F");
    if (!stream) stream = ef.get("UF");
    return stream;
}

// Walks the EmbeddedFiles name tree in its order (/Names pairs, then /Kids),
// handing each entry to `visit`. A failure propagates to the caller; a node
// met twice or nested too deeply is a damaged tree and fails the walk there.
void walk_name_tree(const mu::ObjRef& node, int depth, std::set<int>& visited,
                    const std::function<void(const mu::ObjRef& key, const mu::ObjRef& value)>& visit) {
    if (!node) return;
    if (depth > MAX_NAME_TREE_DEPTH) throw PdfError("embedded files name tree nested too deeply");
    const int num = node.object_number();
    // Only nodes numbered above 0 are tracked; a number met again, as when a kid points back to an
    // ancestor, throws instead of recursing forever.
    if (num > 0 && !visited.insert(num).second) throw PdfError("cycle in the embedded files name tree");

    const mu::ObjRef names = node.get("Names");
    const int length = names.array_length();
    // Pairs are taken in steps of two from index 0, so an odd length leaves its last key
    // unvisited: a length of 5 visits 0–1 and 2–3.
    for (int i = 0; i + 1 < length; i += 2) visit(names.at(i), names.at(i + 1));

    const mu::ObjRef kids = node.get("Kids");
    const int count = kids.array_length();
    // A node's own pairs are all visited before any of its kids.
    for (int i = 0; i < count; ++i) walk_name_tree(kids.at(i), depth + 1, visited, visit);
}

// Lists the embedded files; `complete` tells whether the listing ran through.
std::vector<EmbeddedFile> list_embedded_files(const mu::Document& doc, bool& complete) {
    std::vector<EmbeddedFile> files;
    // Set before the walk, so a throw leaves it false.
    complete = false;
    try {
        const mu::ObjRef tree = doc.catalog().get("Names").get("EmbeddedFiles");
        std::set<int> visited;
        walk_name_tree(tree, 0, visited, [&](const mu::ObjRef& key, const mu::ObjRef& value) {
            EmbeddedFile file;
            file.name = key.text_string();
            // A key without text is named after its position in the list, so an unnamed entry
            // found after two files becomes "embedded_2".
            if (file.name.empty()) file.name = "embedded_" + std::to_string(files.size());
            file.stream = embedded_stream(value);
            const mu::ObjRef length = file.stream.get("Length");
            // Without /Length, the size stays empty and is printed as unknown.
            if (length) file.length = length.to_integer();
            files.push_back(std::move(file));
        });
        complete = true;
    } catch (const PdfError&) {
    }
    return files;
}

Finding embedded_notice(const char* kind) {
    Finding notice;
    notice.record_class = RecordClass::notice;
    notice.kind = kind;
    return notice;
}

// The heading is one record and every file one more, handed over as each
// file is read, so a huge listing is never held whole.
void report_embedded_files(const mu::Document& doc, FindingSink& sink) {
    bool complete = false;
    const std::vector<EmbeddedFile> files = list_embedded_files(doc, complete);
    // An empty or unreadable tree produces no heading.
    if (files.empty()) return;
    Finding heading = embedded_notice("embedded_files");
    heading.gap_before = true;
    heading.head = "INFO: Dokument obsahuje vložené soubory:";
    sink.record(heading);
    sink.checkpoint();  // reading the files' contents may take long

    // Contents are shown only when the listing completed and file 0 can be read.
    std::optional<std::string> first_content;
    // An incomplete listing shows names and sizes only, however many files it holds.
    if (complete) {
        try {
            first_content = doc.stream_data(files.front().stream);
        } catch (const PdfError&) {
        }
    }
    // If file 0 cannot be read, no file's contents are shown, not even those that could be read.
    const bool show_contents = first_content.has_value();

    for (std::size_t i = 0; i < files.size(); ++i) {
        const EmbeddedFile& file = files[i];
        Finding entry = embedded_notice("embedded_file");
        entry.text = file.name;
        const std::string size = file.length ? std::to_string(*file.length) + " bajtů" : "neznámá velikost";
        entry.details.push_back("    " + file.name + " (index " + std::to_string(i) + ", " + size + ")");
        if (show_contents) {
            std::optional<std::string> content;
            if (i == 0) {
                // File 0 was already read above; moving it avoids reading the stream a second
                // time.
                content = std::move(*first_content);
            } else {
                try {
                    content = doc.stream_data(file.stream);
                } catch (const PdfError&) {
                }
            }
            // A later file that fails to read keeps its listing line but gets no contents line.
            if (content) {
                if (const std::optional<std::string> text = try_decode_bytes(*content)) {
                    append_embedded_text(*text, entry.details);
                } else {
                    entry.details.push_back("        [Obsah vypadá binárně, text nevypsán.]");
                }
            }
        }
        sink.record(entry);
        sink.checkpoint();
    }
}

}  // namespace

std::optional<ActionFinding> find_action_key(std::string_view object_text) {
    for (const std::string_view key : ACTION_KEYS) {
        const std::size_t p = object_text.find(key);
        if (p == std::string_view::npos) continue;
        // A key within the first 80 bytes starts the snippet at byte 0.
        const std::size_t start = p > CONTEXT_BEFORE ? p - CONTEXT_BEFORE : 0;
        const std::size_t end = std::min(object_text.size(), p + CONTEXT_FROM);
        std::string snippet(object_text.substr(start, end - start));
        // Line breaks become blanks so that the snippet prints as a single report line.
        std::replace(snippet.begin(), snippet.end(), '\n', ' ');
        std::replace(snippet.begin(), snippet.end(), '\r', ' ');
        return ActionFinding{std::string(key), std::move(snippet)};
    }
    return std::nullopt;
}

std::string format_action_line(int xref, const ActionFinding& finding) {
    const std::string_view printed = std::string_view(finding.snippet).substr(0, PRINTED_SNIPPET);
    return "    Objekt " + std::to_string(xref) + ", klíč " + finding.key + ": " + latin1_to_utf8(printed);
}

void append_embedded_text(std::string_view text, std::vector<std::string>& details) {
    std::string shown(utf8_prefix(text, LONGEST_EMBEDDED_TEXT));
    // The marker is added before splitting, so it ends the last printed line.
    if (shown.size() < text.size()) shown += "... [zkráceno]";
    details.push_back("        Obsah (textově):");
    for (const std::string_view line : split_lines(shown)) details.push_back("            " + std::string(line));
}

void detect_pdf_actions(const mu::Document& doc, FindingSink& sink) {
    int length = 0;
    try {
        // Without the object count, no object can be walked, so the scan reports nothing.
        length = doc.xref_length();
    } catch (const PdfError&) {
        return;
    }

    std::vector<std::pair<int, ActionFinding>> findings;
    // Every object loaded here would stay cached in the document; dropping
    // the ones loaded since the mark keeps memory flat on huge documents.
    doc.mark_object_cache();
    // With 65536, the cache is trimmed back to the mark before objects 65536, 131072 and so on are
    // read.
    constexpr int TRIM_EVERY = 1 << 16;
    // Starts at 1 because object 0 of a PDF cross-reference table heads the free list.
    for (int num = 1; num < length; ++num) {
        if (num % TRIM_EVERY == 0) doc.trim_object_cache();
        std::string text;
        try {
            text = doc.object_text(num, true);
        } catch (const PdfError&) {
            // An object that cannot be printed is skipped and the scan goes on.
            continue;
        }
        if (auto finding = find_action_key(text)) findings.emplace_back(num, std::move(*finding));
    }
    // Drops whatever was loaded after the last periodic trim.
    doc.trim_object_cache();

    if (findings.empty()) return;
    Finding notice;
    notice.record_class = RecordClass::notice;
    notice.kind = "actions";
    notice.gap_before = true;
    notice.head = "INFO: Dokument obsahuje PDF akce / JavaScript / odkazy, které si zaslouží pozornost:";
    // One line per object, in ascending object number, as collected.
    for (const auto& [num, finding] : findings) notice.details.push_back(format_action_line(num, finding));
    sink.record(notice);
    sink.checkpoint();
}

void analyze_metadata_and_embedded(const mu::Document& doc, FindingSink& sink) {
    report_metadata(doc, sink);
    // The metadata notice is handed on before reading the name tree, which may take long.
    sink.checkpoint();
    report_embedded_files(doc, sink);
}

}  // namespace lumivex
