#pragma once
// A tiny PDF writer for tests: a document is assembled from readable object
// bodies and content streams, and gets a correct cross-reference table, so
// every test shows the document it checks.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace lumivex::test {

class PdfWriter {
public:
    /// Adds an object with the given body (what stands between "N 0 obj" and
    /// "endobj") and returns its number.
    int add(std::string body);

    /// Adds a stream object. `dict_entries` go inside the stream dictionary
    /// next to the /Length this writer computes.
    int add_stream(std::string data, std::string dict_entries = "");

    /// Adds a stream compressed with zlib (/Filter /FlateDecode).
    int add_flate_stream(const std::string& data, std::string dict_entries = "");

    /// The same for data given as pieces, each repeated a number of times, so
    /// that a stream inflating to gigabytes never exists uncompressed here.
    struct Piece {
        std::string bytes;
        std::size_t repeat;
    };
    int add_flate_stream(const std::vector<Piece>& pieces, std::string dict_entries = "");

    /// Reserves a number whose body is set later with set().
    int reserve();
    void set(int num, std::string body);

    /// The whole file. `trailer_entries` are added to the trailer next to
    /// /Size and /Root.
    std::string build(int root, const std::string& trailer_entries = "") const;

private:
    std::map<int, std::string> objects_;  // number -> "body" or raw "stream" form
    int next_ = 1;
};

/// One page: its content stream plus extra entries of the page dictionary and
/// of its /Resources dictionary (fonts F1 = Helvetica and F2 = Courier are
/// always there).
struct PageSpec {
    PageSpec(std::string content_stream, std::string page = "", std::string resources = "",
             std::string box = "[0 0 612 792]")
        : content(std::move(content_stream)), page_entries(std::move(page)),
          resource_entries(std::move(resources)), media_box(std::move(box)) {}

    std::string content;
    std::string page_entries;       ///< e.g. "/Annots [5 0 R]"; may name its own /Contents
    std::string resource_entries;   ///< e.g. "/ExtGState <</GS0 7 0 R>>"
    std::string media_box;
};

/// Builds a document with the given pages. `catalog_entries` go into the
/// catalog, `trailer_entries` into the trailer (e.g. "/Info 9 0 R"). The
/// writer may already hold objects that these entries refer to.
std::string build_document(PdfWriter& writer, const std::vector<PageSpec>& pages,
                           const std::string& catalog_entries = "",
                           const std::string& trailer_entries = "");

/// An indirect reference "N 0 R".
inline std::string ref(int num) { return std::to_string(num) + " 0 R"; }

/// A literal PDF string "(…)" for `text`, escaping what needs it.
std::string pdf_literal(const std::string& text);

/// A hexadecimal UTF-16BE string with a byte-order mark for UTF-8 `text`.
std::string pdf_utf16(const std::string& text);

/// A temporary directory removed when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    /// Writes `bytes` to `name` inside the directory (creating the folders
    /// `name` names) and returns the path.
    std::filesystem::path write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path path_;
};

}  // namespace lumivex::test
