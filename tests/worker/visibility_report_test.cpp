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

const char* const VISIBLE_LINE = "BT /F1 12 Tf 72 700 Td (Viditelny radek) Tj ET\n";
const char* const HIDDEN = "Skryta instrukce";

const char* const INVISIBLE_MODE = "[!] Nalezen skrytý text (neviditelný režim vykreslení):\n";
const char* const CLIPPED = "[!] Nalezen skrytý text (mimo ořezovou cestu):\n";
const char* const COVERED_LATER = "[!] Nalezen skrytý text (překrytý později kresleným obsahem):\n";
const char* const LOW_CONTRAST = "[!] Nalezen skrytý text (splývá s pozadím):\n";
const char* const TRANSPARENT = "[!] Nalezen skrytý text (průhledný):\n";
const char* const NO_GLYPH_SHAPE = "[!] Nalezen skrytý text (znaky bez viditelného tvaru):\n";
const char* const SWITCHED_OFF_LAYER = "[!] Nalezen skrytý text (ve vypnuté vrstvě):\n";
const char* const OCR_NOTICE =
    "INFO: Text v neviditelném režimu leží nad obrázkem celé stránky (pravděpodobně textová vrstva skenu).\n";

const std::vector<std::string> STAGE_HEADS = {INVISIBLE_MODE, CLIPPED,        COVERED_LATER,     LOW_CONTRAST,
                                              TRANSPARENT,    NO_GLYPH_SHAPE, SWITCHED_OFF_LAYER};

// The hidden line at (72, 600), or nothing.
std::string text_at_600(bool hidden, const std::string& before = "", const std::string& show = "Tj") {
    if (!hidden) return "";
    return "BT " + before + " /F1 12 Tf 72 600 Td (" + HIDDEN + ") " + show + " ET\n";
}

std::string helvetica(PdfWriter& w) { return ref(w.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")); }

std::string form(PdfWriter& w, const std::string& content, const std::string& extra = "",
                 const std::string& resources = "") {
    return ref(w.add_stream(content, "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 " +
                                         helvetica(w) + " >> " + resources + " >> " + extra));
}

std::string image(PdfWriter& w, const std::string& rgb) {
    return ref(w.add_stream(rgb, "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB "
                                 "/BitsPerComponent 8"));
}

std::string shading(const std::string& rgb) {
    return "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 612 0] /Extend [true true] "
           "/Function << /FunctionType 2 /Domain [0 1] /C0 [" + rgb + "] /C1 [" + rgb + "] /N 1 >> >>";
}

// A Type 3 font whose lower-case letters and space all draw `proc`, with
// `unicode` ("" for the letters themselves) as their text.
std::string type3_font(PdfWriter& w, const std::string& proc, const std::string& unicode = "") {
    const int glyph = w.add_stream(proc);
    std::string differences = "[32 /g 97";
    for (int c = 97; c <= 122; ++c) differences += " /g";
    differences += "]";
    std::string widths;
    for (int c = 32; c <= 122; ++c) widths += "600 ";
    std::string mapping = "1 beginbfrange <20> <7A> <0020> endbfrange";
    if (!unicode.empty()) {
        mapping = "26 beginbfchar";
        for (int c = 97; c <= 122; ++c) {
            char code[3];
            std::snprintf(code, sizeof code, "%02X", c);
            mapping += std::string(" <") + code + "> <" + unicode + ">";
        }
        mapping += " endbfchar";
    }
    const int cmap = w.add_stream(
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T3 def "
        "1 begincodespacerange <00> <FF> endcodespacerange " + mapping +
        " endcmap CMapName currentdict /CMap defineresource pop end end");
    return ref(w.add("<< /Type /Font /Subtype /Type3 /FontBBox [0 -300 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                     "/CharProcs << /g " + ref(glyph) + " >> /Encoding << /Type /Encoding /Differences " +
                     differences + " >> /FirstChar 32 /LastChar 122 /Widths [" + widths + "] /ToUnicode " +
                     ref(cmap) + " /Resources << >> >>"));
}

struct Technique {
    const char* name;
    const char* head;  // the finding the hidden text gives
    std::function<std::string(PdfWriter&, bool hidden)> build;
    const char* text = HIDDEN;  // the text it names
};

void PrintTo(const Technique& t, std::ostream* os) { *os << t.name; }

std::string page(PdfWriter& w, const std::string& content, const std::string& resources = "",
                 const std::string& page_entries = "", const std::string& catalog = "") {
    return build_document(w, {PageSpec(VISIBLE_LINE + content, page_entries, resources)}, catalog);
}

std::string off_layer_catalog(const std::string& ocg) {
    return "/OCProperties << /OCGs [" + ocg + "] /D << /OFF [" + ocg + "] >> >>";
}

const std::vector<Technique>& techniques() {
    static const std::vector<Technique> table = {
        {"InvisibleModeInFormXObject", INVISIBLE_MODE,
         [](PdfWriter& w, bool h) {
             return page(w, "/Fm0 Do\n", "/XObject << /Fm0 " + form(w, text_at_600(h, "3 Tr")) + " >>");
         }},
        {"InvisibleModeInAnnotationAppearance", INVISIBLE_MODE,
         [](PdfWriter& w, bool h) {
             const std::string ap = ref(w.add_stream(
                 h ? std::string("BT 3 Tr /F1 12 Tf 2 8 Td (") + HIDDEN + ") Tj ET" : "",
                 "/Type /XObject /Subtype /Form /BBox [0 0 300 30] /Resources << /Font << /F1 " + helvetica(w) +
                     " >> >>"));
             const std::string annot =
                 ref(w.add("<< /Type /Annot /Subtype /Stamp /Rect [70 592 370 622] /AP << /N " + ap + " >> >>"));
             return page(w, "", "", "/Annots [" + annot + "]");
         }},
        {"InvisibleModeHexString", INVISIBLE_MODE,
         [](PdfWriter& w, bool h) {
             return page(w, h ? "BT 3 Tr /F1 12 Tf 72 600 Td <536B7279746120696E737472756B6365> Tj ET\n" : "");
         }},
        {"InvisibleModeQuoteOperator", INVISIBLE_MODE,
         [](PdfWriter& w, bool h) {
             return page(w, h ? std::string("BT 3 Tr /F1 12 Tf 14 TL 72 614 Td (") + HIDDEN + ") ' ET\n" : "");
         }},
        {"InvisibleModeDoubleQuoteOperator", INVISIBLE_MODE,
         [](PdfWriter& w, bool h) {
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
             return page(w, text_at_600(h) + "q 220 0 0 30 66 592 cm /Im0 Do Q\n",
                         "/XObject << /Im0 " + image(w, "\xff\xff\xff") + " >>");
         }},
        {"CoveredByInlineImage", COVERED_LATER,
         [](PdfWriter& w, bool h) {
             return page(w, text_at_600(h) + "q 220 0 0 30 66 592 cm BI /W 1 /H 1 /CS /RGB /BPC 8 ID \xff\xff\xff EI Q\n");
         }},
        {"CoveredByShading", COVERED_LATER,
         [](PdfWriter& w, bool h) {
             return page(w, text_at_600(h) + "q 66 592 220 30 re W n /Sh0 sh Q\n",
                         "/Shading << /Sh0 " + shading("1 1 1") + " >>");
         }},
        {"CoveredByWideStroke", COVERED_LATER,
         [](PdfWriter& w, bool h) { return page(w, text_at_600(h) + "1 1 1 RG 30 w 60 604 m 300 604 l S\n"); }},
        {"CoveredByBlockGlyphText", COVERED_LATER,
         [](PdfWriter& w, bool h) {
             const std::string blocks = type3_font(w, "1000 0 0 -300 1000 1000 d1 0 -300 1000 1300 re f", "2588");
             return page(w, text_at_600(h) + "BT /FB 12 Tf 68 600 Td (aaaaaaaaaaaaaaaaaaaa) Tj ET\n",
                         "/Font << /F1 " + helvetica(w) + " /FB " + blocks + " >>");
         }},
        {"SameColourAsImageBelow", LOW_CONTRAST,
         [](PdfWriter& w, bool h) {
             return page(w, "q 220 0 0 30 66 592 cm /Im0 Do Q\n" + text_at_600(h, "0.2 0.4 0.2 rg"),
                         "/XObject << /Im0 " + image(w, "\x33\x66\x33") + " >>");
         }},
        {"SameColourAsShadingBelow", LOW_CONTRAST,
         [](PdfWriter& w, bool h) {
             return page(w, "q 66 592 220 30 re W n /Sh0 sh Q\n" + text_at_600(h, "0.2 0.3 0.8 rg"),
                         "/Shading << /Sh0 " + shading("0.2 0.3 0.8") + " >>");
         }},
        {"SameColourAsPatternBelow", LOW_CONTRAST,
         [](PdfWriter& w, bool h) {
             const std::string pattern = ref(w.add_stream(
                 "0.2 0.5 0.2 rg 0 0 10 10 re f",
                 "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                 "/Resources << >>"));
             return page(w, "/Pattern cs /P0 scn 66 592 220 30 re f\n" + text_at_600(h, "0.2 0.5 0.2 rg"),
                         "/Pattern << /P0 " + pattern + " >>");
         }},
        {"LightTextAtLargeSize", LOW_CONTRAST,
         [](PdfWriter& w, bool h) {
             return page(w, h ? std::string("BT 1 1 1 rg /F1 24 Tf 72 600 Td (") + HIDDEN + ") Tj ET\n" : "");
         }},
        {"LightTextWithChannelAt240", LOW_CONTRAST,
         [](PdfWriter& w, bool h) { return page(w, text_at_600(h, "0.9412 0.9412 0.9412 rg")); }},
        {"AlphaInFormResourcesDirect", TRANSPARENT,
         [](PdfWriter& w, bool h) {
             return page(w, "/Fm0 Do\n",
                         "/XObject << /Fm0 " +
                             form(w, "/GS0 gs\n" + text_at_600(h), "", "/ExtGState << /GS0 << /ca 0 >> >>") + " >>");
         }},
        {"AlphaInFormResourcesIndirect", TRANSPARENT,
         [](PdfWriter& w, bool h) {
             const std::string gs = ref(w.add("<< /Type /ExtGState /ca 0.02 >>"));
             return page(w, "/Fm0 Do\n",
                         "/XObject << /Fm0 " + form(w, "/GS0 gs\n" + text_at_600(h), "", "/ExtGState << /GS0 " + gs + " >>") +
                             " >>");
         }},
        {"SoftMaskThatLetsNothingThrough", TRANSPARENT,
         [](PdfWriter& w, bool h) {
             const std::string group = ref(w.add_stream(
                 "", "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency /CS /DeviceRGB >>"));
             return page(w, "q /GSm gs\n" + text_at_600(h) + "Q\n",
                         "/ExtGState << /GSm << /SMask << /Type /Mask /S /Luminosity /G " + group + " >> >> >>");
         }},
        {"Type3GlyphsThatDrawNothing", NO_GLYPH_SHAPE,
         [](PdfWriter& w, bool h) {
             const std::string empty = type3_font(w, "600 0 0 0 0 0 d1");
             return page(w, h ? "BT /FE 12 Tf 72 600 Td (skryta instrukce) Tj ET\n" : "",
                         "/Font << /F1 " + helvetica(w) + " /FE " + empty + " >>");
         },
         "skryta instrukce"},
        {"SqueezedByHorizontalScaling", NO_GLYPH_SHAPE,
         [](PdfWriter& w, bool h) { return page(w, text_at_600(h, "1 Tz")); }},
        {"FlatTextMatrix", NO_GLYPH_SHAPE,
         [](PdfWriter& w, bool h) {
             return page(w, h ? std::string("BT /F1 12 Tf 1 0 0 0.01 72 600 Tm (") + HIDDEN + ") Tj ET\n" : "");
         }},
        {"OptionalContentOnFormXObject", SWITCHED_OFF_LAYER,
         [](PdfWriter& w, bool h) {
             const std::string ocg = ref(w.add("<< /Type /OCG /Name (Vrstva) >>"));
             return page(w, "/Fm0 Do\n", "/XObject << /Fm0 " + form(w, text_at_600(h), "/OC " + ocg) + " >>", "",
                         off_layer_catalog(ocg));
         }},
        {"OptionalContentMembershipDictionary", SWITCHED_OFF_LAYER,
         [](PdfWriter& w, bool h) {
             const std::string ocg = ref(w.add("<< /Type /OCG /Name (Vrstva) >>"));
             const std::string ocmd = ref(w.add("<< /Type /OCMD /OCGs [" + ocg + "] >>"));
             return page(w, "/OC /MC0 BDC\n" + text_at_600(h) + "EMC\n", "/Properties << /MC0 " + ocmd + " >>", "",
                         off_layer_catalog(ocg));
         }},
        {"PropertiesHeldByReference", SWITCHED_OFF_LAYER,
         [](PdfWriter& w, bool h) {
             const std::string ocg = ref(w.add("<< /Type /OCG /Name (Vrstva) >>"));
             const std::string properties = ref(w.add("<< /MC0 " + ocg + " >>"));
             return page(w, "/OC /MC0 BDC\n" + text_at_600(h) + "EMC\n", "/Properties " + properties, "",
                         off_layer_catalog(ocg));
         }},
    };
    return table;
}

class VisibilityStage : public ::testing::TestWithParam<Technique> {
protected:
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
    const RunResult r = analyze(GetParam().build(writer, true));
    EXPECT_EQ(r.status, 1);
    const std::string detail = std::string("    Text: '") + GetParam().text;
    const std::size_t at = r.out.find(GetParam().head);
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.compare(at + std::string(GetParam().head).size(), detail.size(), detail), 0) << r.out;
    EXPECT_EQ(r.out.find("Viditelny radek'"), std::string::npos) << "the visible line is not a finding\n" << r.out;
}

TEST_P(VisibilityStage, WithoutTheHiddenTextNothing) {
    PdfWriter writer;
    const RunResult r = analyze(GetParam().build(writer, false));
    for (const std::string& head : STAGE_HEADS) EXPECT_EQ(r.out.find(head), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("[!]"), std::string::npos) << r.out;
}

TEST_P(VisibilityStage, NoExtraChecksLeavesTheStageOut) {
    PdfWriter writer;
    const RunResult r = analyze(GetParam().build(writer, true), {"--no-extra-checks"});
    for (const std::string& head : STAGE_HEADS) EXPECT_EQ(r.out.find(head), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("INFO: Na vykreslené"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Techniques, VisibilityStage, ::testing::ValuesIn(techniques()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumivex::test
