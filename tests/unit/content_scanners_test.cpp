/*
 * Checks the three content scanners against FakePage, a PageSyntax that serves page object,
 * content and object texts from plain strings and counts each read. Hidden-layer cases pair a page
 * object whose Properties map names to groups with content and a set of switched-off groups.
 * Render-mode cases need only content, and low-alpha cases resolve ExtGState entries through
 * object texts. A PdfError from any read should yield an empty list, while OutOfMemory must reach
 * the caller; the read counters show which texts each scanner fetched.
 */
#include "trevalo_pdf/content_scanners.h"

#include "trevalo_pdf/errors.h"
#include "trevalo_pdf/number_format.h"

#include <gtest/gtest.h>

#include <map>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace lumivex {

// Lets gtest show an AlphaSuspect in failure messages as (state name, key, value), with the value
// printed through format_shortest.
void PrintTo(const AlphaSuspect& s, std::ostream* os) {
    *os << "(" << s.gs_name << ", " << s.key << ", " << format_shortest(s.val) << ")";
}

namespace {

using Texts = std::vector<std::string>;
using Suspects = std::vector<AlphaSuspect>;

// Names the one read that throws OutOfMemory; nothing leaves every read to its normal behaviour.
enum class Fails { nothing, page_object, content, object };

/// A page given as plain texts. A missing text makes its read throw PdfError;
/// `out_of_memory` makes the named read throw OutOfMemory instead.
class FakePage : public PageSyntax {
public:
    // Left unset, this read and the content read below throw PdfError, as for an unparsable page
    // or a Contents entry that is no stream.
    std::optional<std::string> page_object;
    std::optional<std::string> content;
    // Texts by object number; any number absent from the map makes object_text throw PdfError.
    std::map<int, std::string> objects;
    Fails out_of_memory = Fails::nothing;

    // Counted before any throw, so a failed read counts too; mutable because the reads are const
    // overrides.
    mutable int page_object_reads = 0;
    mutable int content_reads = 0;
    mutable int object_reads = 0;

    const std::string& page_object_text() const override {
        ++page_object_reads;
        // OutOfMemory is checked first, so it wins over a missing text.
        if (out_of_memory == Fails::page_object) throw OutOfMemory("malloc of 64 bytes failed");
        if (!page_object) throw PdfError("cannot parse object (3 0 R)");
        return *page_object;
    }
    const std::string& page_content_text() const override {
        ++content_reads;
        if (out_of_memory == Fails::content) throw OutOfMemory("realloc (609341710 bytes) failed");
        if (!content) throw PdfError("object is not a stream");
        return *content;
    }
    std::string object_text(int num) const override {
        ++object_reads;
        if (out_of_memory == Fails::object) throw OutOfMemory("malloc of 64 bytes failed");
        const auto it = objects.find(num);
        if (it == objects.end())
            throw PdfError("object out of range (" + std::to_string(num) + " 0 R); xref size 12");
        return it->second;
    }
};

// ---------------------------------------------------------------------------
// Hidden layers

/// A page whose Properties map MC0 to group 5 (off) and MC1 to group 6 (on),
/// printed the way the PDF library prints a page in expanded form.
const char* const LAYERED_PAGE =
    "<<\n"
    "  /Type /Page\n"
    "  /MediaBox [ 0 0 612 792 ]\n"
    "  /Resources <<\n"
    "    /Properties <<\n"
    "      /MC0 5 0 R\n"
    "      /MC1 6 0 R\n"
    "    >>\n"
    "  >>\n"
    "  /Contents 4 0 R\n"
    ">>";

// Only group 5 is off, so with LAYERED_PAGE MC0 opens hidden sections and MC1 visible ones.
const std::set<int> HIDDEN = {5};

struct ContentCase {
    const char* name;
    std::string content;
    Texts expected;
};

// A section starts at /OC, a name of word characters, white space and BDC, and ends at the first
// EMC after it, even one glued to an operator or inside a literal. Only parenthesised literals in
// it come back, each cut at its first right parenthesis, with octal escapes resolved and bytes
// read as windows-1250. Sections match in turn without overlap, so an outer visible section runs
// to the first EMC and hides the off section nested in it.
TEST(HiddenLayerTexts, FindsLiteralsOfSwitchedOffSections) {
    const ContentCase cases[] = {
        {"plain section", "/OC /MC0 BDC BT /F1 12 Tf (Secret) Tj ET EMC", {"Secret"}},
        {"TJ array", "/OC /MC0 BDC [(Hel) -20 (lo)] TJ EMC", {"Hel", "lo"}},
        {"first EMC ends the section",
         "/OC /MC0 BDC /Span <</ActualText (X)>> BDC (a) Tj EMC (b) Tj EMC", {"X", "a"}},
        {"EMC inside a literal", "/OC /MC0 BDC (REMCO) Tj EMC", {}},
        {"no blank before the name", "/OC/MC0 BDC (a) Tj EMC", {"a"}},
        {"minus is no word character", "/OC /MC-1 BDC (a) Tj EMC", {}},
        {"BDC glued to the name", "/OC /MC0BDC (a) Tj EMC", {}},
        {"inline property list", "/OC <</OCGs [5 0 R]>> BDC (a) Tj EMC", {}},
        {"hexadecimal string", "/OC /MC0 BDC <48656C6C6F> Tj EMC", {}},
        {"escaped right parenthesis", "/OC /MC0 BDC (a\\)b) Tj EMC", {"a\\"}},
        {"nested parentheses", "/OC /MC0 BDC (a(b)c) Tj EMC", {"a(b"}},
        {"empty literal", "/OC /MC0 BDC () Tj EMC", {""}},
        {"literal over a line break", "/OC /MC0 BDC (one\r\ntwo) Tj EMC", {"one\r\ntwo"}},
        {"section over line breaks", "/OC\n/MC0\r\nBDC\n(a) Tj\nEMC", {"a"}},
        {"0x85 and 0xA0 are white space", "/OC\x85/MC0\xA0" "BDC (a) Tj EMC", {"a"}},
        {"escapes resolved", "/OC /MC0 BDC (\\101\\102) Tj EMC", {"AB"}},
        {"windows-1250 literal", "/OC /MC0 BDC (\x9E\x61) Tj EMC", {"\xC5\xBE" "a"}},
        {"group that is on", "/OC /MC1 BDC (on) Tj EMC", {}},
        {"name not in Properties", "/OC /MC9 BDC (x) Tj EMC", {}},
        {"no EMC", "/OC /MC0 BDC (a) Tj", {}},
        {"two sections", "/OC /MC0 BDC (a) Tj EMC (b) Tj /OC /MC0 BDC (c) Tj EMC", {"a", "c"}},
        {"on section nested in off section",
         "/OC /MC0 BDC /OC /MC1 BDC (a) Tj EMC (b) Tj EMC", {"a"}},
        {"off section nested in on section",
         "/OC /MC1 BDC /OC /MC0 BDC (a) Tj EMC (b) Tj EMC", {}},
        // Two content streams "... (a) Tj" and "EMC ..." arrive joined.
        {"section split across streams", "/OC /MC0 BDC (a) Tj" "EMC", {"a"}},
        {"case-sensitive operators", "/oc /MC0 BDC (a) Tj EMC /OC /MC0 bdc (b) Tj EMC", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePage page;
        page.page_object = LAYERED_PAGE;
        page.content = c.content;
        EXPECT_EQ(extract_hidden_layer_texts(page, HIDDEN), c.expected);
    }
}

struct PropertiesCase {
    const char* name;
    std::string page_object;
    std::set<int> hidden;
    Texts expected;
};

// Properties is the first /Properties followed by <<, anywhere in the page object; its body runs
// to the first > and counts only if >> follows, so a nested dictionary or a hex string cuts off
// later entries or the whole body. Entries must be direct references with generation 0, and a
// repeated name keeps its last entry. 4294967301 is 2^32 + 5, so a number cut to 32 bits would hit
// hidden group 5; the case expects nothing.
TEST(HiddenLayerTexts, ReadsNamesFromTheDirectPropertiesDictionary) {
    const PropertiesCase cases[] = {
        {"direct Properties", LAYERED_PAGE, {5}, {"a"}},
        {"compact form", "<</Resources<</Properties<</MC0 5 0 R>>>>>>", {5}, {"a"}},
        {"Properties outside Resources",
         "<<\n  /PieceInfo <<\n    /Properties <<\n      /MC0 5 0 R\n    >>\n  >>\n>>", {5}, {"a"}},
        {"later entry wins (off)",
         "<<\n  /Properties <<\n    /MC0 6 0 R\n    /MC0 5 0 R\n  >>\n>>", {5}, {"a"}},
        {"later entry wins (on)",
         "<<\n  /Properties <<\n    /MC0 5 0 R\n    /MC0 6 0 R\n  >>\n>>", {5}, {}},
        {"leading zeros", "<<\n  /Properties <<\n    /MC0 005 0 R\n  >>\n>>", {5}, {"a"}},
        {"generation other than 0", "<<\n  /Properties <<\n    /MC0 5 1 R\n  >>\n>>", {5}, {}},
        {"object number 0", "<<\n  /Properties <<\n    /MC0 0 0 R\n  >>\n>>", {0, 5}, {}},
        {"number beyond any object table",
         "<<\n  /Properties <<\n    /MC0 99999999999999999999999 0 R\n  >>\n>>", {5}, {}},
        {"number just beyond int",
         "<<\n  /Properties <<\n    /MC0 4294967301 0 R\n  >>\n>>", {5}, {}},
        {"Properties held through a reference",
         "<<\n  /Resources <<\n    /Properties 7 0 R\n  >>\n>>", {5}, {}},
        {"entry values that are dictionaries",
         "<<\n  /Properties <<\n    /MC0 <<\n      /Type /OCG\n    >>\n  >>\n>>", {5}, {}},
        {"entries after a nested dictionary are cut off",
         "<<\n  /Properties <<\n    /MC1 <<\n    >>\n    /MC0 5 0 R\n  >>\n>>", {5}, {}},
        {"entries before a nested dictionary count",
         "<<\n  /Properties <<\n    /MC0 5 0 R\n    /MC1 <<\n    >>\n  >>\n>>", {5}, {"a"}},
        {"a single > ends the body without a match",
         "<<\n  /Properties <<\n    /X <AB>\n    /MC0 5 0 R\n  >>\n>>", {5}, {}},
        {"the first matching occurrence counts",
         "<<\n  /A <<\n    /Properties <AB>\n  >>\n  /Properties <<\n    /MC0 5 0 R\n  >>\n>>",
         {5}, {"a"}},
        {"no Properties at all", "<<\n  /Type /Page\n>>", {5}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePage page;
        page.page_object = c.page_object;
        // MC0 is the only name the content opens, so "a" comes back exactly when MC0 resolves to a
        // group in the case's set.
        page.content = "/OC /MC0 BDC (a) Tj EMC";
        EXPECT_EQ(extract_hidden_layer_texts(page, c.hidden), c.expected);
    }
}

// Byte 0xC9 is a word character, so the first name is whole; 0xD7 is not, so no white space and
// BDC follow the name N and the second section never opens.
TEST(HiddenLayerTexts, NamesUseTheLatin1WordClass) {
    FakePage page;
    page.page_object = "<<\n  /Properties <<\n    /M\xC9 5 0 R\n    /N\xD7 5 0 R\n  >>\n>>";
    page.content = "/OC /M\xC9 BDC (a) Tj EMC /OC /N\xD7 BDC (b) Tj EMC";
    EXPECT_EQ(extract_hidden_layer_texts(page, HIDDEN), Texts{"a"});  // 0xD7 is no word character
}

// An empty hidden set returns before any read. The second page holds Resources only as a
// reference, so no Properties are found and the content is never fetched; the counters were still
// zero, so the 1 is that call's own read.
TEST(HiddenLayerTexts, ReadsOnlyWhatItNeeds) {
    FakePage page;
    page.page_object = LAYERED_PAGE;
    page.content = "/OC /MC0 BDC (a) Tj EMC";
    EXPECT_EQ(extract_hidden_layer_texts(page, {}), Texts{});
    EXPECT_EQ(page.page_object_reads + page.content_reads, 0);

    page.page_object = "<<\n  /Resources 7 0 R\n>>";
    EXPECT_EQ(extract_hidden_layer_texts(page, HIDDEN), Texts{});
    EXPECT_EQ(page.page_object_reads, 1);
    EXPECT_EQ(page.content_reads, 0);  // nothing to look up: content not read
}

// When the page object fails, the scan stops before the content is read.
TEST(HiddenLayerTexts, FailedReadsGiveAnEmptyList) {
    FakePage no_page_object;
    no_page_object.content = "/OC /MC0 BDC (a) Tj EMC";
    EXPECT_EQ(extract_hidden_layer_texts(no_page_object, HIDDEN), Texts{});
    EXPECT_EQ(no_page_object.content_reads, 0);

    FakePage no_content;  // e.g. a Contents entry that is not a stream
    no_content.page_object = LAYERED_PAGE;
    EXPECT_EQ(extract_hidden_layer_texts(no_content, HIDDEN), Texts{});
}

TEST(HiddenLayerTexts, OutOfMemoryPassesThrough) {
    FakePage page;
    page.page_object = LAYERED_PAGE;
    page.content = "/OC /MC0 BDC (a) Tj EMC";
    page.out_of_memory = Fails::page_object;
    EXPECT_THROW(extract_hidden_layer_texts(page, HIDDEN), OutOfMemory);
    page.out_of_memory = Fails::content;
    // Caught as std::bad_alloc, so this passes only while OutOfMemory is one.
    EXPECT_THROW(extract_hidden_layer_texts(page, HIDDEN), std::bad_alloc);
}

// ---------------------------------------------------------------------------
// Render mode 3

TEST(RenderMode3Texts, FindsLiteralsAfterMode3) {
    // A segment runs from a Tr to the first Tj or TJ after it, and segments follow one another
    // without overlap: in "0 Tr 3 Tr (x) Tj" mode 0 opens the only segment, while in "3 Tr 0 Tr
    // (x) Tj" mode 3 does. As the cases show, an operand ending in 3 counts unless a nonzero digit
    // stands right before that 3, and Tr must follow after white space. Literals follow the
    // hidden-layer rules, so a TJ inside one ends the segment early.
    const ContentCase cases[] = {
        {"text object", "BT 3 Tr /F1 12 Tf 100 700 Td (Hidden) Tj ET", {"Hidden"}},
        {"first Tj ends the segment", "3 Tr (a) Tj (b) Tj", {"a"}},
        {"TJ array", "3 Tr [(Hel) 20 (lo)] TJ", {"Hel", "lo"}},
        {"later mode inside the segment", "3 Tr 0 Tr (x) Tj", {"x"}},
        {"mode 3 switched off before", "0 Tr 3 Tr (x) Tj", {}},
        {"quote operators do not end a segment", "3 Tr (a) ' ET BT 0 Tr (b) Tj", {"a", "b"}},
        {"0.3 Tr", "0.3 Tr (x) Tj", {"x"}},
        {"12.3 Tr", "12.3 Tr (x) Tj", {"x"}},
        {"03 Tr", "03 Tr (x) Tj", {"x"}},
        {"/GS3 Tr", "/GS3 Tr (x) Tj", {"x"}},
        {"13 Tr", "13 Tr (x) Tj", {}},
        {"7 Tr", "7 Tr (x) Tj", {}},
        {"huge mode", "99999999999999999999993 Tr (x) Tj", {}},
        {"3Tr", "3Tr (x) Tj", {}},
        {"line feed before Tr", "3\nTr (x) Tj", {"x"}},
        {"0x85 before Tr", "3\x85Tr (x) Tj", {"x"}},
        {"0xA0 before Tr", "3\xA0Tr (x) Tj", {"x"}},
        {"no Tj or TJ after it", "3 Tr (x)", {}},
        {"TJ inside a literal", "3 Tr (see TJ here) Tj", {}},
        {"escapes resolved", "3 Tr (\\101\\102) Tj", {"AB"}},
        {"empty literal", "3 Tr () Tj", {""}},
        {"literal over a line break", "3 Tr (a\nb) Tj", {"a\nb"}},
        {"two segments", "3 Tr (a) Tj 3 Tr (b) TJ", {"a", "b"}},
        {"skipped segment, then mode 3", "13 Tr (a) Tj 3 Tr (b) Tj", {"b"}},
        {"operators are case-sensitive", "3 Tr (a) tj 3 tr (b) TJ", {"a", "b"}},
        {"hexadecimal string", "3 Tr <48656C6C6F> Tj", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePage page;
        page.content = c.content;
        EXPECT_EQ(extract_render_mode_3_texts(page), c.expected);
        // This scan never fetches the page object.
        EXPECT_EQ(page.page_object_reads, 0);
    }
}

TEST(RenderMode3Texts, FailedContentReadGivesAnEmptyList) {
    FakePage page;  // no content: the read throws PdfError
    page.page_object = LAYERED_PAGE;
    EXPECT_EQ(extract_render_mode_3_texts(page), Texts{});
}

TEST(RenderMode3Texts, OutOfMemoryPassesThrough) {
    FakePage page;
    page.content = "3 Tr (a) Tj";
    page.out_of_memory = Fails::content;
    EXPECT_THROW(extract_render_mode_3_texts(page), OutOfMemory);
}

// ---------------------------------------------------------------------------
// Low alpha

/// Resources with a Font dictionary before ExtGState, which maps GS0 to
/// object 8 and GS1 to object 9.
const char* const STATE_PAGE =
    "<<\n"
    "  /Type /Page\n"
    "  /Resources <<\n"
    "    /Font <<\n"
    "      /F1 7 0 R\n"
    "    >>\n"
    "    /ExtGState <<\n"
    "      /GS0 8 0 R\n"
    "      /GS1 9 0 R\n"
    "    >>\n"
    "  >>\n"
    "  /Contents 4 0 R\n"
    ">>";

// Its /ca .5 is reported under neither the default threshold nor 0.5, so GS1 adds nothing when it
// uses this state.
const char* const OPAQUE_STATE = "<<\n  /Type /ExtGState\n  /ca .5\n>>";

// Each entry brings its own indent and trailing newline.
std::string state(const std::string& entries) {
    return "<<\n  /Type /ExtGState\n" + entries + ">>";
}

struct StateCase {
    const char* name;
    std::string gs0;
    Suspects expected;
};

// For each key, the first occurrence followed by white space and a non-negative number counts,
// nested dictionaries included, and is reported when below the threshold; CA is reported before ca
// even when ca comes first. So /CA -1 is passed over and the nested .02 beats the later .01, while
// a nested .5 found first hides the own .01. 400 zeros after the point parse to 0 and are
// reported; 400 nines report nothing.
TEST(LowAlphaExtGState, ReadsTheFirstAlphaOfEachKey) {
    const StateCase cases[] = {
        {"both low", state("  /CA .05\n  /ca .05\n"), {{"GS0", "CA", 0.05}, {"GS0", "ca", 0.05}}},
        {"ca before CA in the object", state("  /ca .05\n  /CA .01\n"),
         {{"GS0", "CA", 0.01}, {"GS0", "ca", 0.05}}},
        {"0.1 is not reported", state("  /CA .1\n"), {}},
        {"0 is reported", state("  /CA 0\n"), {{"GS0", "CA", 0.0}}},
        {"leading zero", state("  /ca 0.05\n"), {{"GS0", "ca", 0.05}}},
        {"negative does not match", state("  /ca -.5\n  /CA -0.5\n"), {}},
        {"first match counts, nested too",
         state("  /CA -1\n  /SMask <<\n    /CA .02\n  >>\n  /CA .01\n"), {{"GS0", "CA", 0.02}}},
        {"nested before the own entry", state("  /SMask <<\n    /ca .5\n  >>\n  /ca .01\n"), {}},
        {"whole number", state("  /CA 1\n  /ca 5\n"), {}},
        {"white space includes line breaks", state("  /ca\n.05\n"), {{"GS0", "ca", 0.05}}},
        {"keys are case-sensitive", state("  /Ca .01\n  /cA .01\n"), {}},
        {"no blank after the key", state("  /CA.01\n"), {}},
        {"a trailing point is not part of the number", state("  /CA 1.\n"), {}},
        {"digits underflowing to zero",
         state("  /CA 0." + std::string(400, '0') + "1\n"), {{"GS0", "CA", 0.0}}},
        {"digits overflowing", state("  /CA " + std::string(400, '9') + "\n"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePage page;
        page.page_object = STATE_PAGE;
        page.objects = {{8, c.gs0}, {9, OPAQUE_STATE}};
        EXPECT_EQ(detect_low_alpha_extgstate(page), c.expected);
        EXPECT_EQ(page.content_reads, 0);
    }
}

struct PageCase {
    const char* name;
    std::string page_object;
    Suspects expected;
};

// Resources must be a direct dictionary, and state entries must be references with generation 0.
// As the cases show, the search for ExtGState starts at /Resources and passes >> pairs, even
// beyond the end of Resources, but no single >, so an ExtGState written before Resources is never
// used.
TEST(LowAlphaExtGState, FindsTheExtGStateDictionaryFromResources) {
    const Suspects low = {{"GS0", "CA", 0.05}, {"GS0", "ca", 0.05}};
    const PageCase cases[] = {
        {"Font before ExtGState", STATE_PAGE, low},
        {"compact form", "<</Resources<</ExtGState<</GS0 8 0 R>>>>>>", low},
        {"Resources held through a reference",
         "<<\n  /Resources 10 0 R\n  /ExtGState <<\n    /GS0 8 0 R\n  >>\n>>", {}},
        {"ExtGState held through a reference",
         "<<\n  /Resources <<\n    /ExtGState 11 0 R\n  >>\n>>", {}},
        {"direct graphics states",
         "<<\n  /Resources <<\n    /ExtGState <<\n      /GS0 <<\n        /CA .05\n      >>\n"
         "    >>\n  >>\n>>", {}},
        {"Resources whose first > is single",
         "<<\n  /Resources <<\n    /X <AB>\n    /ExtGState <<\n      /GS0 8 0 R\n    >>\n"
         "  >>\n>>", {}},
        {"ExtGState after the end of Resources",
         "<<\n  /Resources <<\n    /Font <<\n      /F1 7 0 R\n    >>\n  >>\n"
         "  /Other <<\n    /ExtGState <<\n      /GS0 8 0 R\n    >>\n  >>\n>>", low},
        {"ExtGState before Resources",
         "<<\n  /Other <<\n    /ExtGState <<\n      /GS0 8 0 R\n    >>\n  >>\n"
         "  /Resources <<\n    /Font <<\n      /F1 7 0 R\n    >>\n  >>\n>>", {}},
        {"ExtGState both before and inside Resources",
         "<<\n  /Other <<\n    /ExtGState <<\n      /GS1 8 0 R\n    >>\n  >>\n"
         "  /Resources <<\n    /ExtGState <<\n      /GS0 8 0 R\n    >>\n  >>\n>>", low},
        {"generation other than 0", "<</Resources<</ExtGState<</GS0 8 1 R>>>>>>", {}},
        {"no Resources", "<<\n  /Type /Page\n>>", {}},
        {"Latin-1 name", "<</Resources<</ExtGState<</G\xC9 8 0 R>>>>>>",
         {{"G\xC9", "CA", 0.05}, {"G\xC9", "ca", 0.05}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePage page;
        page.page_object = c.page_object;
        // Only object 8 exists; the read for GS1's object 9 fails and is skipped.
        page.objects = {{8, state("  /CA .05\n  /ca .05\n")}};
        EXPECT_EQ(detect_low_alpha_extgstate(page), c.expected);
    }
}

// Suspects keep ExtGState entry order, and within a state CA precedes ca.
TEST(LowAlphaExtGState, KeepsTheOrderOfStatesAndKeys) {
    FakePage page;
    page.page_object = STATE_PAGE;
    page.objects = {{8, state("  /ca .02\n")}, {9, state("  /CA .03\n  /ca .04\n")}};
    EXPECT_EQ(detect_low_alpha_extgstate(page),
              (Suspects{{"GS0", "ca", 0.02}, {"GS1", "CA", 0.03}, {"GS1", "ca", 0.04}}));
}

// The comparison is strict: CA .5 equals the threshold and is dropped, while ca .3 is kept.
TEST(LowAlphaExtGState, ThresholdIsStrict) {
    FakePage page;
    page.page_object = STATE_PAGE;
    page.objects = {{8, state("  /CA .5\n  /ca .3\n")}, {9, OPAQUE_STATE}};
    EXPECT_EQ(detect_low_alpha_extgstate(page, 0.5), (Suspects{{"GS0", "ca", 0.3}}));
}

// Object 8 is absent, so GS0's read throws PdfError, and GS1's number exceeds int; both are
// skipped while GS2 and GS3 still report.
TEST(LowAlphaExtGState, UnreadableStateIsSkipped) {
    FakePage page;
    page.page_object = "<</Resources<</ExtGState<</GS0 8 0 R/GS1 99999999999 0 R/GS2 9 0 R"
                       "/GS3 10 0 R>>>>>>";
    page.objects = {{9, state("  /ca .02\n")}, {10, state("  /CA .01\n")}};
    EXPECT_EQ(detect_low_alpha_extgstate(page),
              (Suspects{{"GS2", "ca", 0.02}, {"GS3", "CA", 0.01}}));
}

TEST(LowAlphaExtGState, FailedPageReadGivesAnEmptyList) {
    FakePage page;  // no page object: the read throws PdfError
    page.objects = {{8, state("  /CA .05\n")}};
    EXPECT_EQ(detect_low_alpha_extgstate(page), Suspects{});
    // Without a page object, no state object is read.
    EXPECT_EQ(page.object_reads, 0);
}

TEST(LowAlphaExtGState, OutOfMemoryPassesThrough) {
    FakePage page;
    page.page_object = STATE_PAGE;
    page.objects = {{8, state("  /CA .05\n")}, {9, OPAQUE_STATE}};
    page.out_of_memory = Fails::page_object;
    EXPECT_THROW(detect_low_alpha_extgstate(page), OutOfMemory);
    page.out_of_memory = Fails::object;
    // A state object read that throws OutOfMemory is not skipped the way a PdfError is.
    EXPECT_THROW(detect_low_alpha_extgstate(page), OutOfMemory);
}

// format_shortest prints .00001 as 1e-05 but .0001 as 0.0001, and 0 as 0.0.
TEST(LowAlphaExtGState, ValuesReadBackInTheirReportForm) {
    struct Case {
        const char* written;
        const char* reported;
    };
    const Case cases[] = {{".05", "0.05"}, {"0", "0.0"}, {".00001", "1e-05"}, {".0001", "0.0001"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        FakePage page;
        page.page_object = "<</Resources<</ExtGState<</GS0 8 0 R>>>>>>";
        page.objects = {{8, state(std::string("  /ca ") + c.written + "\n")}};
        const Suspects found = detect_low_alpha_extgstate(page);
        // Stops the case before found[0] is read from a list of the wrong size.
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(format_shortest(found[0].val), c.reported);
    }
}

}  // namespace
}  // namespace lumivex
