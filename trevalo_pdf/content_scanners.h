#pragma once
// Scanners that search a page's raw PDF syntax with fixed patterns: text in
// switched-off optional-content layers, text in the invisible rendering mode
// 3, and graphics states that make painting nearly transparent.
//
// They do not interpret the page and do not know the PDF library: they read
// the page through PageSyntax. Each scanner absorbs the PdfError of its own
// reads (an empty list, or one skipped graphics state); anything else, out of
// memory in particular, passes to the caller. They print nothing.

#include <set>
#include <string>
#include <vector>

namespace lumivex {

/// What the content-stream scanners read of one page. Texts hold one byte per
/// character. Each read throws PdfError when it fails, and OutOfMemory (or
/// std::bad_alloc) when memory runs out, which the scanners never absorb.
class PageSyntax {
public:
    virtual ~PageSyntax() = default;
    /// The page's own dictionary object printed in PDF syntax, expanded form
    /// (entries on lines of their own); references print as "n g R".
    virtual const std::string& page_object_text() const = 0;
    /// The decoded data of every stream of the page's Contents, in order,
    /// joined with nothing between them. Throws when any one of them (an entry
    /// that is not a stream included) cannot be read.
    virtual const std::string& page_content_text() const = 0;
    /// Any object printed as above (a stream prints as its dictionary).
    /// Throws for a number outside the document's object table.
    virtual std::string object_text(int num) const = 0;
};

/// One graphics state whose stroking ("CA") or non-stroking ("ca") alpha lies
/// below the threshold. `gs_name` is its resource name without the slash.
struct AlphaSuspect {
    std::string gs_name;
    std::string key;
    double val;

    bool operator==(const AlphaSuspect&) const = default;
};

/// The decoded literal strings inside marked-content sections
/// "/OC /Name BDC ... EMC" whose Name maps, through the Properties dictionary
/// written directly in the page object, to a generation-0 reference of an
/// object number in `hidden_layer_xrefs`. A section ends at the first "EMC"
/// after its "BDC", and a literal at the first ")" after its "(". In content
/// order. Reads nothing when `hidden_layer_xrefs` is empty.
std::vector<std::string> extract_hidden_layer_texts(const PageSyntax& page,
                                                    const std::set<int>& hidden_layer_xrefs);

/// The decoded literal strings between a "<digits> Tr" whose digits read as 3
/// and the first "TJ" or "Tj" after it, in content order.
std::vector<std::string> extract_render_mode_3_texts(const PageSyntax& page);

/// The graphics states named in an ExtGState dictionary (at or after a
/// Resources dictionary written directly in the page object) through
/// generation-0 references, whose first "/CA" or "/ca" number is below
/// `alpha_threshold`; "CA" before "ca" for each state, states in order.
std::vector<AlphaSuspect> detect_low_alpha_extgstate(const PageSyntax& page,
                                                     double alpha_threshold = 0.1);

}  // namespace lumivex
