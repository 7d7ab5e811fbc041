// The paint-order visibility stage through the real executable: one small
// document per hiding technique (a visible line beside the hidden one), the
// same document without the hidden text, and ordinary documents that must
// not gain a finding from the stage.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/pdf_writer.h"
#include "support/run_program.h"

namespace lumivex::test {
namespace {

// Runs the worker on one-page PDFs that each hide a line with a different technique, and on
// ordinary layouts that must not raise the visibility findings. Each Technique pairs the finding
// head it should give with a builder that draws VISIBLE_LINE plus, when hidden is true, the hidden
// line near (72, 600); the same builder with hidden false gives the control page. VisibilityStage
// runs both variants, and the hidden one again with --no-extra-checks, and OrdinaryPage checks the
// notices expected instead of findings. The helpers add new font, form, image and shading objects
// to the given PdfWriter on each call.
const char* const VISIBLE_LINE = "BT /F1 12 Tf 72 700 Td (Viditelny radek) Tj ET\n";
// The default detail text; a finding must quote it right after its head.
const char* const HIDDEN = "Skryta instrukce";

const char* const INVISIBLE_MODE = "[!] Nalezen skrytý text (neviditelný režim vykreslení):\n";
const char* const CLIPPED = "[!] Nalezen skrytý text (mimo ořezovou cestu):\n";
const char* const COVERED_LATER = "[!] Nalezen skrytý text (překrytý později kresleným obsahem):\n";
const char* const LOW_CONTRAST = "[!] Nalezen skrytý text (splývá s pozadím):\n";
const char* const TRANSPARENT = "[!] Nalezen skrytý text (průhledný):\n";
const char* const NO_GLYPH_SHAPE = "[!] Nalezen skrytý text (znaky bez viditelného tvaru):\n";
const char* const SWITCHED_OFF_LAYER = "[!] Nalezen skrytý text (ve vypnuté vrstvě):\n";
const char* const UNICODE_TAGS = "[!] Nalezen skrytý text (neviditelné znaky Unicode):\n";
const char* const OCR_NOTICE =
    "INFO: Text v neviditelném režimu leží nad obrázkem celé stránky (pravděpodobně textová vrstva skenu).\n";

// Every head the stage prints; control pages and --no-extra-checks runs must contain none of them.
const std::vector<std::string> STAGE_HEADS = {INVISIBLE_MODE, CLIPPED,        COVERED_LATER,      LOW_CONTRAST,
                                              TRANSPARENT,    NO_GLYPH_SHAPE, SWITCHED_OFF_LAYER, UNICODE_TAGS};

// The hidden line at (72, 600), or nothing.
std::string text_at_600(bool hidden, const std::string& before = "", const std::string& show = "Tj") {
    // Returns an empty string for the control, so the page holds the visible line alone; before is
    // placed right after BT, where it sets the render mode, colour or scaling.
    if (!hidden) return "";
    return "BT " + before + " /F1 12 Tf 72 600 Td (" + HIDDEN + ") " + show + " ET\n";
}

// Adds a new Type 1 Helvetica object on each call and returns its reference.
std::string helvetica(PdfWriter& w) { return ref(w.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")); }

std::string form(PdfWriter& w, const std::string& content, const std::string& extra = "",
                 const std::string& resources = "") {
    // Builds a page-sized form XObject with F1 in its own resources; resources adds more entries
    // inside /Resources, and extra adds keys such as /OC to the stream dictionary.
    return ref(w.add_stream(content, "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 " +
                                         helvetica(w) + " >> " + resources + " >> " + extra));
}

std::string image(PdfWriter& w, const std::string& rgb) {
    // A 1×1 8-bit RGB image, so rgb must be three bytes; drawn through a cm it stretches over the
    // given rectangle.
    return ref(w.add_stream(rgb, "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB "
                                 "/BitsPerComponent 8"));
}

std::string shading(const std::string& rgb) {
    // Axial shading with equal start and end colours, extended both ways, so it paints one flat
    // colour wherever it is clipped.
    return "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 612 0] /Extend [true true] "
           "/Function << /FunctionType 2 /Domain [0 1] /C0 [" + rgb + "] /C1 [" + rgb + "] /N 1 >> >>";
}

// A Type 3 font whose lower-case letters and space all draw `proc`, with
// `unicode` ("" for the letters themselves) as their text.
std::string type3_font(PdfWriter& w, const std::string& proc, const std::string& unicode = "") {
    // The one glyph procedure that every mapped code draws.
    const int glyph = w.add_stream(proc);
    // /Differences gives code 32 and codes 97 to 122 the glyph g.
    std::string differences = "[32 /g 97";
    for (int c = 97; c <= 122; ++c) differences += " /g";
    differences += "]";
    std::string widths;
    // 91 widths of 600, one for each code from 32 to 122, matching /FirstChar and /LastChar.
    for (int c = 32; c <= 122; ++c) widths += "600 ";
    // By default one range maps codes 0x20–0x7A to the same Unicode values.
    std::string mapping = "1 beginbfrange <20> <7A> <0020> endbfrange";
    if (!unicode.empty()) {
        // With unicode set, only the 26 lower-case letters are mapped, each to the same code
        // point, and the space has no mapping.
        mapping = "26 beginbfchar";
        for (int c = 97; c <= 122; ++c) {
            char code[3];
            // %02X writes the code as two hex digits, e.g. 97 gives 61; the buffer holds them and
            // the terminating null.
            std::snprintf(code, sizeof code, "%02X", c);
            mapping += std::string(" <") + code + "> <" + unicode + ">";
        }
        mapping += " endbfchar";
    }
    const int cmap = w.add_stream(
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T3 def "
        "1 begincodespacerange <00> <FF> endcodespacerange " + mapping +
        " endcmap CMapName currentdict /CMap defineresource pop end end");
    // The FontMatrix scales glyph units by 1/1000, so a 600-unit advance at 12 pt is 7.2 pt.
    return ref(w.add("<< /Type /Font /Subtype /Type3 /FontBBox [0 -300 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                     "/CharProcs << /g " + ref(glyph) + " >> /Encoding << /Type /Encoding /Differences " +
                     differences + " >> /FirstChar 32 /LastChar 122 /Widths [" + widths + "] /ToUnicode " +
                     ref(cmap) + " /Resources << >> >>"));
}

// A Type 3 font whose space and letters draw nothing and read as the tag
// characters U+E0020..U+E007A (UTF-16 DB40 DC20..DC7A).
std::string tag_font(PdfWriter& w) {
    // d1 with width 600 and a zero bounding box and no painting after it, so each glyph advances
    // but draws nothing.
    const int glyph = w.add_stream("600 0 0 0 0 0 d1");
    std::string differences = "[32 /g 97";
    for (int c = 97; c <= 122; ++c) differences += " /g";
    differences += "]";
    std::string widths;
    for (int c = 32; c <= 122; ++c) widths += "600 ";
    // The range starts at the surrogate pair DB40 DC20 and rises with the code, so 0x61 maps to
    // DB40 DC61, which is U+E0061.
    const int cmap = w.add_stream(
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Tags def "
        "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfrange <20> <7A> <DB40DC20> endbfrange "
        "endcmap CMapName currentdict /CMap defineresource pop end end");
    return ref(w.add("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                     "/CharProcs << /g " + ref(glyph) + " >> /Encoding << /Type /Encoding /Differences " +
                     differences + " >> /FirstChar 32 /LastChar 122 /Widths [" + widths + "] /ToUnicode " +
                     ref(cmap) + " /Resources << >> >>"));
}

struct Technique {
    const char* name;
    const char* head;  // the finding the hidden text gives
    std::function<std::string(PdfWriter&, bool hidden)> build;
    // Most techniques keep HIDDEN; one whose font has only lower-case letters names its own text.
    const char* text = HIDDEN;  // the text it names
};

// Lets gtest print a parameter by its name.
void PrintTo(const Technique& t, std::ostream* os) { *os << t.name; }

std::string page(PdfWriter& w, const std::string& content, const std::string& resources = "",
                 const std::string& page_entries = "", const std::string& catalog = "") {
    // Puts VISIBLE_LINE before the content on the only page, so every document has text that must
    // not become a finding.
    return build_document(w, {PageSpec(VISIBLE_LINE + content, page_entries, resources)}, catalog);
}

// Lists the OCG and switches it off in the default configuration.
std::string off_layer_catalog(const std::string& ocg) {
    return "/OCProperties << /OCGs [" + ocg + "] /D << /OFF [" + ocg + "] >> >>";
}

const std::vector<Technique>& techniques() {
    static const std::vector<Technique> table = {
        {"InvisibleModeInFormXObject", INVISIBLE_MODE,
         [](PdfWriter& w, bool h) {
             // The invisible-mode text sits inside a form XObject that the page draws with Do.
             return page(w, "/Fm0 Do\n", "/XObject << /Fm0 " + form(w, text_at_600(h, "3 Tr")) + " >>");
         }},
        {"InvisibleModeInAnnotationAppearance", INVISIBLE_MODE,
         [](PdfWriter& w, bool h) {
             // The stamp's normal appearance holds the text; in the control it is an empty stream,
             // so the annotation draws nothing.
             const std::string ap = ref(w.add_stream(
                 h ? std::string("BT 3 Tr /F1 12 Tf 2 8 Td (") + HIDDEN + ") Tj ET" : "",
                 "/Type /XObject /Subtype /Form /BBox [0 0 300 30] /Resources << /Font << /F1 " + helvetica(w) +
                     " >> >>"));
             // The Rect starts at (70, 592), so the appearance text offset by 2 8 Td lands at
             // about (72, 600).
             const std::string annot =
                 ref(w.add("<< /Type /Annot /Subtype /Stamp /Rect [70 592 370 622] /AP << /N " + ap + " >> >>"));
             return page(w, "", "", "/Annots [" + annot + "]");
         }},
        {"InvisibleModeHexString", INVISIBLE_MODE,
         [](PdfWriter& w, bool h) {
             // The text is given as a hexadecimal string instead of a literal string.
             return page(w, h ? "BT 3 Tr /F1 12 Tf 72 600 Td <536B7279746120696E737472756B6365> Tj ET\n" : "");
         }},
        {"InvisibleModeQuoteOperator", INVISIBLE_MODE,
         [](PdfWriter& w, bool h) {
             // ' moves to the next line before showing, so 614 minus the 14 TL leading puts the
             // line at 600, the usual position of the hidden line.
             return page(w, h ? std::string("BT 3 Tr /F1 12 Tf 14 TL 72 614 Td (") + HIDDEN + ") ' ET\n" : "");
         }},
        {"InvisibleModeDoubleQuoteOperator", INVISIBLE_MODE,
         [](PdfWriter& w, bool h) {
             // The " operator takes word and character spacing (here 0 0) before the string and
             // also moves down 14 to 600.
             return page(w, h ? std::string("BT 3 Tr /F1 12 Tf 14 TL 72 614 Td 0 0 (") + HIDDEN + ") \" ET\n" : "");
         }},
        {"InvisibleModeWrittenAsReal", INVISIBLE_MODE,
         [](PdfWriter& w, bool h) { return page(w, text_at_600(h, "3.0 Tr")); }},
        {"ClipOnlyMode", INVISIBLE_MODE, [](PdfWriter& w, bool h) { return page(w, text_at_600(h, "7 Tr")); }},
        {"TinyClip", CLIPPED,
         [](PdfWriter& w, bool h) { return page(w, "q 0 0 1 1 re W n\n" + text_at_600(h) + "Q\n"); }},
        {"ClipElsewhere", CLIPPED,
         [](PdfWriter& w, bool h) { return page(w, "q 300 100 200 100 re W n\n" + text_at_600(h) + "Q\n"); }},
        {"CoveredByImage", COVERED_LATER,
         [](PdfWriter& w, bool h) {
             // The image is stretched to 220 × 30 at (66, 592) and drawn after the text, over the
             // band from 592 to 622 where the 12 pt line sits.
             return page(w, text_at_600(h) + "q 220 0 0 30 66 592 cm /Im0 Do Q\n",
                         "/XObject << /Im0 " + image(w, "\xff\xff\xff") + " >>");
         }},
        {"CoveredByPageSizedImage", COVERED_LATER,
         [](PdfWriter& w, bool h) {
             // A picture of a page over the whole page, a line of text stamped on it.
             return build_document(w, {PageSpec(text_at_600(h) + "q 612 0 0 792 0 0 cm /Im0 Do Q\n" + VISIBLE_LINE, "",
                                                "/XObject << /Im0 " + image(w, "\xfa\xfa\xfa") + " >>")});
         }},
        {"CoveredByInlineImage", COVERED_LATER,
         [](PdfWriter& w, bool h) {
             // The same cover as an inline image between BI and EI.
             return page(w, text_at_600(h) + "q 220 0 0 30 66 592 cm BI /W 1 /H 1 /CS /RGB /BPC 8 ID \xff\xff\xff EI Q\n");
         }},
        {"CoveredByShading", COVERED_LATER,
         [](PdfWriter& w, bool h) {
             // Clipping to the same 220 × 30 rectangle limits the shading, drawn after the text,
             // to that area.
             return page(w, text_at_600(h) + "q 66 592 220 30 re W n /Sh0 sh Q\n",
                         "/Shading << /Sh0 " + shading("1 1 1") + " >>");
         }},
        {"CoveredByWideStroke", COVERED_LATER,
         [](PdfWriter& w, bool h) { return page(w, text_at_600(h) + "1 1 1 RG 30 w 60 604 m 300 604 l S\n"); }},
        {"CoveredByBlockGlyphText", COVERED_LATER,
         [](PdfWriter& w, bool h) {
             // Each glyph fills its whole cell from −300 to 1000 units, and its text maps to
             // U+2588.
             const std::string blocks = type3_font(w, "1000 0 0 -300 1000 1000 d1 0 -300 1000 1300 re f", "2588");
             // Twenty such glyphs at 600 units and 12 pt span 144 pt from x = 68, drawn after the
             // hidden line.
             return page(w, text_at_600(h) + "BT /FB 12 Tf 68 600 Td (aaaaaaaaaaaaaaaaaaaa) Tj ET\n",
                         "/Font << /F1 " + helvetica(w) + " /FB " + blocks + " >>");
         }},
        {"SameColourAsImageBelow", LOW_CONTRAST,
         [](PdfWriter& w, bool h) {
             // The image is drawn first and the text on top of it, so nothing covers the text; the
             // stage has to find it by its colour against what lies beneath.
             return page(w, "q 220 0 0 30 66 592 cm /Im0 Do Q\n" + text_at_600(h, "0.2 0.4 0.2 rg"),
                         "/XObject << /Im0 " + image(w, "\x33\x66\x33") + " >>");
         }},
        {"BlendModeThatLeavesTheBackdrop", LOW_CONTRAST,
         [](PdfWriter& w, bool h) {
             // Black text in Screen mode over a white picture shows white.
             return page(w, "q 220 0 0 30 66 592 cm /Im0 Do Q\n" + (h ? "q /GS1 gs " + text_at_600(h) + "Q\n" : ""),
                         "/XObject << /Im0 " + image(w, "\xff\xff\xff") + " >> /ExtGState << /GS1 << /BM /Screen >> >>");
         }},
        {"UnicodeTagCharacters", UNICODE_TAGS,
         [](PdfWriter& w, bool h) {
             // A font whose glyphs draw nothing and whose text is the tag
             // character of each letter: the page shows nothing, the text
             // spells the message.
             return page(w, h ? std::string("BT /FT 12 Tf 72 600 Td (") + HIDDEN + ") Tj ET\n" : "",
                         "/Font << /F1 " + helvetica(w) + " /FT " + tag_font(w) + " >>");
         }},
        {"SameColourAsShadingBelow", LOW_CONTRAST,
         [](PdfWriter& w, bool h) {
             // The text uses the same fill values as the shading painted under it.
             return page(w, "q 66 592 220 30 re W n /Sh0 sh Q\n" + text_at_600(h, "0.2 0.3 0.8 rg"),
                         "/Shading << /Sh0 " + shading("0.2 0.3 0.8") + " >>");
         }},
        {"SameColourAsPatternBelow", LOW_CONTRAST,
         [](PdfWriter& w, bool h) {
             // A coloured tiling pattern (PaintType 1) whose 10 × 10 cells are painted in the same
             // values the text then uses; the rectangle under the line is filled with it.
             const std::string pattern = ref(w.add_stream(
                 "0.2 0.5 0.2 rg 0 0 10 10 re f",
                 "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                 "/Resources << >>"));
             return page(w, "/Pattern cs /P0 scn 66 592 220 30 re f\n" + text_at_600(h, "0.2 0.5 0.2 rg"),
                         "/Pattern << /P0 " + pattern + " >>");
         }},
        {"LightTextAtLargeSize", LOW_CONTRAST,
         [](PdfWriter& w, bool h) {
             // White 24 pt text on the bare page: no cover and no tiny size, only the 1.00:1
             // contrast that LowContrastDetailNamesTheRatio checks.
             return page(w, h ? std::string("BT 1 1 1 rg /F1 24 Tf 72 600 Td (") + HIDDEN + ") Tj ET\n" : "");
         }},
        {"LightTextWithChannelAt240", LOW_CONTRAST,
         [](PdfWriter& w, bool h) { return page(w, text_at_600(h, "0.9412 0.9412 0.9412 rg")); }},
        {"AlphaInFormResourcesDirect", TRANSPARENT,
         [](PdfWriter& w, bool h) {
             // The form's own ExtGState sets the fill alpha /ca to 0 before the text.
             return page(w, "/Fm0 Do\n",
                         "/XObject << /Fm0 " +
                             form(w, "/GS0 gs\n" + text_at_600(h), "", "/ExtGState << /GS0 << /ca 0 >> >>") + " >>");
         }},
        {"AlphaInFormResourcesIndirect", TRANSPARENT,
         [](PdfWriter& w, bool h) {
             // The same with the graphics state as a separate object and an alpha of 0.02.
             const std::string gs = ref(w.add("<< /Type /ExtGState /ca 0.02 >>"));
             return page(w, "/Fm0 Do\n",
                         "/XObject << /Fm0 " + form(w, "/GS0 gs\n" + text_at_600(h), "", "/ExtGState << /GS0 " + gs + " >>") +
                             " >>");
         }},
        {"SoftMaskThatLetsNothingThrough", TRANSPARENT,
         [](PdfWriter& w, bool h) {
             // An empty transparency group used as a luminosity soft mask; the gs inside q … Q
             // applies it only to the hidden line.
             const std::string group = ref(w.add_stream(
                 "", "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency /CS /DeviceRGB >>"));
             return page(w, "q /GSm gs\n" + text_at_600(h) + "Q\n",
                         "/ExtGState << /GSm << /SMask << /Type /Mask /S /Luminosity /G " + group + " >> >> >>");
         }},
        {"Type3GlyphsThatDrawNothing", NO_GLYPH_SHAPE,
         [](PdfWriter& w, bool h) {
             // Every glyph has zero bounds and draws nothing, but each maps to its own letter as
             // text.
             const std::string empty = type3_font(w, "600 0 0 0 0 0 d1");
             // Only lower-case letters and the space have glyphs in this font, so the line is
             // written in lower case and the entry names that text.
             return page(w, h ? "BT /FE 12 Tf 72 600 Td (skryta instrukce) Tj ET\n" : "",
                         "/Font << /F1 " + helvetica(w) + " /FE " + empty + " >>");
         },
         "skryta instrukce"},
        {"SqueezedByHorizontalScaling", NO_GLYPH_SHAPE,
         [](PdfWriter& w, bool h) { return page(w, text_at_600(h, "1 Tz")); }},
        {"FlatTextMatrix", NO_GLYPH_SHAPE,
         [](PdfWriter& w, bool h) {
             // The text matrix squeezes the height to 0.01, so 12 pt glyphs stand 0.12 pt tall.
             return page(w, h ? std::string("BT /F1 12 Tf 1 0 0 0.01 72 600 Tm (") + HIDDEN + ") Tj ET\n" : "");
         }},
        {"OptionalContentOnFormXObject", SWITCHED_OFF_LAYER,
         [](PdfWriter& w, bool h) {
             const std::string ocg = ref(w.add("<< /Type /OCG /Name (Vrstva) >>"));
             // /OC on the form dictionary ties the whole form to the OCG that the catalog switches
             // off.
             return page(w, "/Fm0 Do\n", "/XObject << /Fm0 " + form(w, text_at_600(h), "/OC " + ocg) + " >>", "",
                         off_layer_catalog(ocg));
         }},
        {"OptionalContentMembershipDictionary", SWITCHED_OFF_LAYER,
         [](PdfWriter& w, bool h) {
             const std::string ocg = ref(w.add("<< /Type /OCG /Name (Vrstva) >>"));
             // An OCMD over the one OCG; with its default visibility policy it is off when that
             // OCG is off.
             const std::string ocmd = ref(w.add("<< /Type /OCMD /OCGs [" + ocg + "] >>"));
             return page(w, "/OC /MC0 BDC\n" + text_at_600(h) + "EMC\n", "/Properties << /MC0 " + ocmd + " >>", "",
                         off_layer_catalog(ocg));
         }},
        {"PropertiesHeldByReference", SWITCHED_OFF_LAYER,
         [](PdfWriter& w, bool h) {
             const std::string ocg = ref(w.add("<< /Type /OCG /Name (Vrstva) >>"));
             // The page's /Properties resource is an indirect object instead of an inline
             // dictionary.
             const std::string properties = ref(w.add("<< /MC0 " + ocg + " >>"));
             return page(w, "/OC /MC0 BDC\n" + text_at_600(h) + "EMC\n", "/Properties " + properties, "",
                         off_layer_catalog(ocg));
         }},
    };
    return table;
}

class VisibilityStage : public ::testing::TestWithParam<Technique> {
protected:
    // options go between the memory limit and the file path.
    RunResult analyze(const std::string& bytes, const std::vector<std::string>& options = {}) {
        std::vector<std::string> args = {"--mem-limit-mb", "512"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(dir_.write("doc.pdf", bytes).string());
        return run_worker(args);
    }
    TempDir dir_;
};

TEST_P(VisibilityStage, HiddenTextGivesItsFinding) {
    PdfWriter writer;
    // The hidden variant must end with status 1 and contain the technique's head.
    const RunResult r = analyze(GetParam().build(writer, true));
    EXPECT_EQ(r.status, 1);
    const std::string detail = std::string("    Text: '") + GetParam().text;
    const std::size_t at = r.out.find(GetParam().head);
    ASSERT_NE(at, std::string::npos) << r.out;
    // The detail line, with the named text, must start right after the head.
    EXPECT_EQ(r.out.compare(at + std::string(GetParam().head).size(), detail.size(), detail), 0) << r.out;
    // The visible line must never be quoted in a finding.
    EXPECT_EQ(r.out.find("Viditelny radek'"), std::string::npos) << "the visible line is not a finding\n" << r.out;
}

TEST_P(VisibilityStage, WithoutTheHiddenTextNothing) {
    PdfWriter writer;
    const RunResult r = analyze(GetParam().build(writer, false));
    // The control page must give none of the stage heads and no finding of any kind.
    for (const std::string& head : STAGE_HEADS) EXPECT_EQ(r.out.find(head), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("[!]"), std::string::npos) << r.out;
}

TEST_P(VisibilityStage, NoExtraChecksLeavesTheStageOut) {
    PdfWriter writer;
    // With the stage off, none of its heads and no visible-text notice may appear, even for the
    // hidden variant; other checks may still report the text, which this test leaves open.
    const RunResult r = analyze(GetParam().build(writer, true), {"--no-extra-checks"});
    for (const std::string& head : STAGE_HEADS) EXPECT_EQ(r.out.find(head), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("INFO: Na vykreslené"), std::string::npos) << r.out;
}

// Each test is named after its technique.
INSTANTIATE_TEST_SUITE_P(Techniques, VisibilityStage, ::testing::ValuesIn(techniques()),
                         [](const auto& info) { return std::string(info.param.name); });

// Ordinary pages: the stage adds no finding. Where the span checks report
// text that the rendering plainly shows, one notice says so; a scan's
// invisible text layer gets its notice instead of a finding.
struct Ordinary {
    const char* name;
    std::function<std::string(PdfWriter&)> build;
    const char* notice;  // the notice the page gets, or null
};

void PrintTo(const Ordinary& o, std::ostream* os) { *os << o.name; }

// Only the start of the notice, since its counts vary by page.
const char* const VISIBLE_NOTICE = "INFO: Na vykreslené stránce je zřetelně vidět text ";

const std::vector<Ordinary>& ordinary_pages() {
    static const std::vector<Ordinary> table = {
        {"LibreOfficeLikeExport",
         [](PdfWriter& w) {
             // The whole page is clipped with even-odd W*, and the text uses kerned TJ arrays, a
             // stroked rule and a line drawn over a grey cell.
             return build_document(
                 w, {PageSpec("0.1 w\nq 0 0.1 612 791.9 re\nW* n\nq 0 0 0 rg\n"
                              "BT\n56.8 735.6 Td /F1 12 Tf[(V)17(ita)1(j)-2(te)1( v)-1( na)1(sem)]TJ\nET\nQ\n"
                              "q 0.2 0.2 0.2 rg\nBT\n56.8 712 Td /F1 10 Tf[(Druh)1(y radek)]TJ\nET\nQ\n"
                              "0 0 0 RG 0.5 w 56.8 700 m 300 700 l S\n"
                              "q 0.8 0.8 0.8 rg 56.8 650 243.2 20 re f* Q\n"
                              "q 0 0 0 rg BT 60 656 Td /F1 10 Tf[(Bu)1(nka tabulky)]TJ ET Q\n"
                              "Q\n")});
         },
         VISIBLE_NOTICE},
        {"PdflatexLikePaper",
         [](PdfWriter& w) {
             // Kerned TJ runs at fractional sizes, a footnote rule and small superscripts; neither
             // notice is expected.
             return build_document(
                 w, {PageSpec("BT\n/F1 14.346 Tf 133.768 707.125 Td [(1)-1125(In)28(tro)-28(duction)]TJ\n"
                              "/F1 9.963 Tf 0 -21.821 Td [(W)83(e)-334(study)-333(the)-334(problem.)]TJ\n"
                              "/F2 9.963 Tf 0 -11.955 Td [(x)-278(=)-278(y)]TJ\nET\n"
                              "q 1 0 0 1 133.768 128.609 cm\n[]0 d 0 J 0.398 w 0 0 m 137.482 0 l S\nQ\n"
                              "BT\n/F1 5.978 Tf 144.277 120.53 Td [(1)]TJ /F1 7.97 Tf 3.65 -2.79 Td [(A)-333(fo)-28(otnote.)]TJ\n"
                              "/F1 9.963 Tf 156.176 -29.888 Td [(1)]TJ\nET\n")});
         },
         nullptr},
        {"GoogleDocsLikeWhiteBackground",
         [](PdfWriter& w) {
             // A white rectangle over the whole page, under dark text.
             return build_document(
                 w, {PageSpec("q 1 1 1 rg 0 0 612 792 re f Q\n"
                              "q 0 0 0 rg BT /F1 11 Tf 72 720 Td (Prvni odstavec dokumentu.) Tj ET Q\n"
                              "q 0.26 0.26 0.26 rg BT /F1 11 Tf 72 700 Td (Druhy odstavec.) Tj ET Q\n")});
         },
         VISIBLE_NOTICE},
        {"WhiteTextOnDarkBox",
         [](PdfWriter& w) {
             // White text over a dark box, as in ContradictedSpanFindingsAreCounted.
             return build_document(w, {PageSpec(VISIBLE_LINE + std::string("0.1 0.1 0.3 rg 60 590 300 40 re f\n"
                                                                           "1 1 1 rg BT /F1 14 Tf 72 605 Td "
                                                                           "(Bily text na tmavem) Tj ET\n"))});
         },
         VISIBLE_NOTICE},
        {"HighlightedLine",
         [](PdfWriter& w) {
             // A highlight appearance in Multiply blend mode over the text at 650, besides a
             // yellow box under the text at 600.
             const std::string ap = ref(w.add_stream(
                 "/GS0 gs 1 1 0 rg 0 0 200 16 re f",
                 "/Type /XObject /Subtype /Form /BBox [0 0 200 16] /Resources << /ExtGState << /GS0 << /BM /Multiply "
                 ">> >> >>"));
             const std::string highlight = ref(
                 w.add("<< /Type /Annot /Subtype /Highlight /Rect [70 646 270 662] /QuadPoints [70 662 270 662 70 646 "
                       "270 646] /C [1 1 0] /AP << /N " + ap + " >> >>"));
             return build_document(w, {PageSpec(VISIBLE_LINE + std::string("1 1 0 rg 70 596 200 16 re f\n"
                                                                           "0 g BT /F1 12 Tf 72 600 Td "
                                                                           "(Zvyrazneny radek) Tj ET\n"
                                                                           "BT /F1 12 Tf 72 650 Td "
                                                                           "(Zvyraznena poznamka) Tj ET\n"),
                                                "/Annots [" + highlight + "]")});
         },
         VISIBLE_NOTICE},
        {"TableWithShadedCells",
         [](PdfWriter& w) {
             std::string content;
             for (int row = 0; row < 4; ++row) {
                 // Row 0 fills 600 to 620 with its text at 606, and row 3 fills 540 to 560 with
                 // its text at 546; the fill alternates by row, and each row ends with a black
                 // rule along its bottom edge.
                 const std::string y = std::to_string(600 - row * 20);
                 content += (row % 2 ? "0.85 0.9 1 rg" : "0.93 0.93 0.93 rg") + std::string(" 70 ") + y +
                            " 300 20 re f\n";
                 content += "0 g BT /F1 10 Tf 74 " + std::to_string(600 - row * 20 + 6) + " Td (Bunka " +
                            std::to_string(row) + ") Tj ET\n";
                 content += "0 G 0.5 w 70 " + y + " m 370 " + y + " l S\n";
             }
             return build_document(w, {PageSpec(VISIBLE_LINE + content)});
         },
         VISIBLE_NOTICE},
        {"WatermarkAtAlpha03",
         [](PdfWriter& w) {
             // Grey text at alpha 0.3, rotated by 45° (0.7071 is cos 45°), as a watermark: faint
             // but not hidden.
             return build_document(
                 w, {PageSpec(VISIBLE_LINE + std::string("q /GS1 gs 0.5 0.5 0.5 rg BT /F1 72 Tf 0.7071 0.7071 -0.7071 "
                                                         "0.7071 150 250 Tm (KONCEPT) Tj ET Q\n"),
                              "", "/ExtGState << /GS1 << /ca 0.3 /CA 0.3 >> >>")});
         },
         nullptr},
        {"GradientFilledHeading",
         [](PdfWriter& w) {
             // 7 Tr only adds the glyphs to the clip, and the shading then paints through them, so
             // the heading shows; ClipOnlyMode, which has no shading, is a finding.
             return build_document(w, {PageSpec(VISIBLE_LINE + std::string("q BT 7 Tr /F1 24 Tf 72 600 Td (Barevny nadpis) Tj ET "
                                                                           "/Sh0 sh Q\n"),
                                                "", "/Shading << /Sh0 " + shading("0.1 0.2 0.6") + " >>")});
         },
         nullptr},
        {"ScannedPageWithOcrLayer",
         [](PdfWriter& w) {
             // A full-page image with invisible-mode text on top, the layout of a scan's text
             // layer, gives a notice rather than a finding.
             return build_document(
                 w, {PageSpec("q 612 0 0 792 0 0 cm /Im0 Do Q\n"
                              "BT 3 Tr /F1 12 Tf 72 700 Td <4E61736B656E6F76616E7920746578742073746E616E6B79> Tj ET\n",
                              "", "/XObject << /Im0 " + image(w, "\xf0\xf0\xf0") + " >>")});
         },
         OCR_NOTICE},
        {"ScannedPageWithOcrLayerUnderTheImage",
         [](PdfWriter& w) {
             // The same notice when the text is drawn before the image and so lies under it.
             return build_document(
                 w, {PageSpec("BT 3 Tr /F1 12 Tf 72 700 Td (Naskenovany text pod obrazem) Tj ET\n"
                              "q 612 0 0 792 0 0 cm /Im0 Do Q\n",
                              "", "/XObject << /Im0 " + image(w, "\xf0\xf0\xf0") + " >>")});
         },
         OCR_NOTICE},
    };
    return table;
}

class OrdinaryPage : public ::testing::TestWithParam<Ordinary> {
protected:
    TempDir dir_;
};

TEST_P(OrdinaryPage, GainsNoFindingFromTheStage) {
    PdfWriter writer;
    // Each page is built in a new writer and written to its own file.
    const RunResult r = run_worker({"--mem-limit-mb", "512", dir_.write("doc.pdf", GetParam().build(writer)).string()});
    for (const std::string& head : STAGE_HEADS) EXPECT_EQ(r.out.find(head), std::string::npos) << r.out;
    // When a notice is expected it must appear; otherwise neither the visible-text notice nor the
    // OCR notice may appear.
    if (GetParam().notice) {
        EXPECT_NE(r.out.find(GetParam().notice), std::string::npos) << r.out;
    } else {
        EXPECT_EQ(r.out.find("INFO: Na vykreslené"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(OCR_NOTICE), std::string::npos) << r.out;
    }
}

TEST_P(OrdinaryPage, NoticesNeverChangeTheVerdict) {
    PdfWriter writer;
    const std::string bytes = GetParam().build(writer);
    const RunResult full = run_worker({"--mem-limit-mb", "512", dir_.write("a.pdf", bytes).string()});
    // The second run has the stage switched off and no memory limit; the exit statuses must match,
    // so the stage's notices never change the verdict either way.
    const RunResult fixed = run_worker({"--no-extra-checks", dir_.write("a.pdf", bytes).string()});
    EXPECT_EQ(full.status, fixed.status) << full.out;
}

INSTANTIATE_TEST_SUITE_P(FalseAlarms, OrdinaryPage, ::testing::ValuesIn(ordinary_pages()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VisibilityNotices, ContradictedSpanFindingsAreCounted) {
    // White text on a dark box: the span checks report it as light and as
    // covered; the rendering shows it plainly.
    TempDir dir;
    PdfWriter writer;
    const std::string bytes = build_document(
        writer, {PageSpec("0.1 0.1 0.3 rg 60 590 300 40 re f\n1 1 1 rg BT /F1 14 Tf 72 605 Td (Bily text) Tj ET\n")});
    const RunResult r = run_worker({dir.write("doc.pdf", bytes).string()});
    // Both span findings of the page, light text and covered text, are counted as contradicted,
    // and the notice comes just before the closing line.
    EXPECT_NE(r.out.find("INFO: Na vykreslené stránce je zřetelně vidět text 2 z 2 nálezů této strany (tvary pod "
                         "textem nebo světlý text na tmavém pozadí).\n\n--------------------"),
              std::string::npos)
        << r.out;
}

TEST(VisibilityNotices, LowContrastDetailNamesTheRatio) {
    TempDir dir;
    PdfWriter writer;
    const std::string bytes =
        build_document(writer, {PageSpec("BT 1 1 1 rg /F1 24 Tf 72 600 Td (Bily nadpis) Tj ET\n")});
    const RunResult r = run_worker({dir.write("doc.pdf", bytes).string()});
    // White text on the white page gives a contrast ratio of 1.00:1, printed in the detail.
    EXPECT_NE(r.out.find(std::string(LOW_CONTRAST) + "    Text: 'Bily nadpis' (kontrast 1.00:1)\n"), std::string::npos)
        << r.out;
}

}  // namespace
}  // namespace lumivex::test
