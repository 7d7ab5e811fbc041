// Writes the seed corpus of every fuzz target: the inputs the unit and
// worker tests use, in each target's input form.
//
//   fuzz_seeds OUT_DIR   creates OUT_DIR/<target>/<n> for each target

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "support/pdf_writer.h"

namespace {

namespace fs = std::filesystem;
using lumivex::fuzz::ByteWriter;
using lumivex::test::PageSpec;
using lumivex::test::PdfWriter;

// Creates the directory and any missing parents, then writes each seed to its own file, named
// seed-0, seed-1 and so on. An existing file of the same name is truncated and overwritten. A
// directory that cannot be created throws std::filesystem::error, which main catches as a
// std::exception.
void write_seeds(const fs::path& dir, const std::vector<std::string>& seeds) {
    fs::create_directories(dir);
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        std::ofstream out(dir / ("seed-" + std::to_string(i)), std::ios::binary);
        out << seeds[i];
        // The stream is checked only after the write. A file that failed to open leaves the stream
        // failed, so the write does nothing, and this one check covers both the open and the
        // write.
        if (!out) throw std::runtime_error("cannot write a seed into " + dir.string());
    }
}

// Text of an indirect reference with generation 0. For example, ref(12) gives "12 0 R", ready to
// splice into dictionary text.
std::string ref(int num) { return std::to_string(num) + " 0 R"; }

// Literal bodies and byte strings: escapes, octal overflow, every codec of
// the decoding chain, byte-order marks, binary data.
std::vector<std::string> literal_seeds() {
    // Seeds that hold NUL bytes use the (pointer, length) constructor; without the count,
    // "abcd\x00" would stop at the NUL and become "abcd". A hex escape takes every hex digit that
    // follows it. That is why "\xEF\xBB\xBF" and "abcd" are written as two adjacent literals, and
    // likewise "ab\xA0" "cd" and "\x83\x8D" "abc".
    return {
        std::string("Hi\\(\\101\\)"),
        std::string("\\1012"),
        std::string("\\5x"),
        std::string("\\400\\777"),
        std::string("\\8\\q"),
        std::string("a\\"),
        std::string("\\\\101"),
        std::string("\\\n\\\r\n\\n\\r\\t\\b\\f"),
        std::string("Caf\xE9"),
        std::string("\x9E\x6C\x75\x9D\x6F\x75\xE8\x6B\xFD"),
        std::string("\xC3\xA9"),
        std::string("\x83"),
        std::string("\x81"),
        std::string("\xFE\xFF\x00\x41", 4),
        std::string(""),
        std::string("Hello\r\n"),
        std::string("abcd\x00", 5),
        std::string("abc\x00\x00", 5),
        std::string("\xC3\xA9\xC3\xA9\xC3\xA9\x00", 7),
        std::string("\xEF\xBB\xBF" "abcd"),
        std::string("ab\xA0" "cd"),
        std::string("\xFF\xFE\x48\x00\x69\x00", 6),
        std::string("\x83\x8D" "abc"),
        std::string("\xED\xA0\x80\xF4\x90\x80\x80\xC0\xAF\xEF\xBF\xBE"),
        std::string("\xF0\x9F\x98\x80 \xE2\x80\xAE"),
    };
}

// A std::string copy of the separator that split_parts cuts at, so it can be joined with + onto
// other strings. Part 0 becomes the page object, part 1 the content, and parts 2, 3 ... become
// objects 1, 2 ....
const std::string SEP(lumivex::fuzz::PART_SEPARATOR);

// Page object, content and graphics-state objects, as the scanner tests
// write them.
std::vector<std::string> content_scanner_seeds() {
    // The Properties map MC0 to object 5 and MC1 to object 6. Both numbers are in the scanner
    // target's hidden set {1..9}, so sections under either name count as hidden there.
    const std::string layered =
        "<<\n  /Type /Page\n  /MediaBox [ 0 0 612 792 ]\n  /Resources <<\n    /Properties <<\n"
        "      /MC0 5 0 R\n      /MC1 6 0 R\n    >>\n  >>\n  /Contents 4 0 R\n>>";
    // GS0 refers to object 1 and GS1 to object 2. These are the first two parts that `objects`
    // appends after the content.
    const std::string alpha_page =
        "<<\n  /Type /Page\n  /Resources <<\n    /Font <<\n      /F1 3 0 R\n    >>\n"
        "    /ExtGState <<\n      /GS0 1 0 R\n      /GS1 2 0 R\n    >>\n  >>\n>>";
    // Starts with the separator, so it can follow a page+content pair directly. Object 1 sets both
    // CA and ca below 0.1. Object 2 has ca at 0.5 and a CA of 0.02 that sits only inside the SMask
    // dictionary.
    const std::string objects = SEP + "<<\n  /Type /ExtGState\n  /CA 0.05\n  /ca .05\n>>" + SEP +
                                "<<\n  /ca 0.5\n  /SMask <<\n    /CA 0.02\n  >>\n>>";
    // The "<<>>" pages have no object parts, so any object read throws PdfError. The fourth seed
    // splits "\xA0" "BDC" so that the hex escape does not swallow B, D and C. The last seed has no
    // content of its own, so the first graphics-state dictionary lands in the content position and
    // only the second is object 1.
    return {
        layered + SEP + "/OC /MC0 BDC BT /F1 12 Tf (Secret) Tj ET EMC",
        layered + SEP + "/OC /MC0 BDC [(Hel) -20 (lo)] TJ EMC /OC /MC1 BDC (on) Tj EMC",
        layered + SEP + "/OC /MC0 BDC /Span <</ActualText (X)>> BDC (a) Tj EMC (b) Tj EMC",
        layered + SEP + "/OC\x85/MC0\xA0" "BDC (a\\)b) Tj (\\101\\102) Tj (one\r\ntwo) Tj EMC",
        "<</Resources<</Properties<</MC0 5 0 R /MC0 6 0 R /MC1 99999999999999999999 0 R>>>>>>" + SEP +
            "/OC/MC0 BDC (a(b)c) Tj EMC /OC /MC1 BDC () Tj EMC",
        "<<>>" + SEP + "BT 3 Tr /F1 12 Tf 100 700 Td (Hidden) Tj ET",
        "<<>>" + SEP + "3 Tr (a) Tj (b) Tj 3 Tr [(Hel) 20 (lo)] TJ 0.3 Tr (x) ' ET BT 0 Tr (y) Tj",
        "<<>>" + SEP + "03\nTr (see TJ here) Tj 13 Tr (z) Tj /GS3 Tr (\\101) Tj 3 Tr",
        alpha_page + SEP + "q /GS0 gs 0 0 10 10 re f Q" + objects,
        "<<\n  /ExtGState <<\n    /GS0 1 0 R\n  >>\n  /Resources <<\n    /X <AB>\n  >>\n>>" + SEP + objects,
        "<</Resources 7 0 R /ExtGState<</GS9 9 0 R /GS1 1 1 R>>>>" + objects,
    };
}

// Span checks: a plain page, each finding once, degenerate and non-finite
// numbers, and a page with enough drawings for the cover index's grid.
std::vector<std::string> span_seeds() {
    // One text span as the span target reads it: a box, a font size, a 32-bit colour and up to 255
    // bytes of text.
    struct S {
        double x0, y0, x1, y1, size;
        unsigned color;
        std::string text;
    };
    // One drawing: a flags byte followed by a box and three colour components.
    struct D {
        int flags;
        double x0, y0, x1, y1, r, g, b;
    };
    // Writes the layout the span target reads, in this order: page box, drawing count byte, then
    // each drawing's flags and seven numbers. Next come the span count byte and each span's five
    // numbers, colour and text, and finally the share. Each count takes a single byte, so the
    // grid's 41 drawings fit.
    const auto encode = [](const std::vector<double>& box, const std::vector<D>& drawings,
                           const std::vector<S>& spans, double share) {
        ByteWriter w;
        // number() uses the 3-byte quarter-point form when v*4 is an integer in int16 range, and
        // the 9-byte raw form otherwise. For example, 612 gives q = 2448 = 0x0990, written as tag
        // 32 then 0x90 and 0x09. The value 0.8 gives q = 3.2, so it is written raw.
        for (double v : box) w.number(v);
        w.byte(static_cast<std::uint8_t>(drawings.size()));
        for (const D& d : drawings) {
            w.byte(static_cast<std::uint8_t>(d.flags));
            for (double v : {d.x0, d.y0, d.x1, d.y1, d.r, d.g, d.b}) w.number(v);
        }
        w.byte(static_cast<std::uint8_t>(spans.size()));
        for (const S& s : spans) {
            for (double v : {s.x0, s.y0, s.x1, s.y1, s.size}) w.number(v);
            // Four bytes, low byte first. For example, 0xFEFEFE is written as FE FE FE 00.
            w.u32(s.color);
            // A length byte followed by the bytes. Text longer than 255 bytes would be cut to 255.
            w.text(s.text);
        }
        w.number(share);
        return w.bytes();
    };
    // NaN fails both range comparisons in number(), and the infinities fall outside the range, so
    // all of these take the raw 8-byte form and reach the target unchanged.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> page = {0, 0, 612, 792};

    // Forty 15-pt squares step 10 pt along the diagonal, so each overlaps the next by 5 pt. Square
    // i spans 10i to 10i+15.
    std::vector<D> grid;
    for (int i = 0; i < 40; ++i)
        grid.push_back({3, 10.0 * i, 10.0 * i, 10.0 * i + 15, 10.0 * i + 15, 1, 1, 1});
    // A full-page drawing with flags 1 is added last, making 41 drawings.
    grid.push_back({1, 0, 0, 612, 792, 0, 0, 0});

    // In the grid seed, span "d" (395 to 400) lies inside square 39 (390 to 405), and span "a" (12
    // to 22) lies inside square 1 (10 to 25). The third seed uses an all-zero page box.
    return {
        encode(page, {}, {{72, 700, 200, 712, 12, 0, "Strana 1"}}, 0.8),
        encode(page, {{3, 50, 50, 300, 300, 1, 1, 1}, {1, 0, 0, 10, 10, 0, 0, 0}},
               {{-500, 10, -400, 20, 12, 0, "mimo"},
                {600, 10, 700, 20, 12, 0, "napul"},
                {72, 100, 80, 101, 0.5, 0, "male"},
                {72, 200, 150, 212, 12, 0xFFFFFF, "bile"},
                {60, 60, 100, 80, 12, 0xFEFEFE, "pod"},
                {1, 1, 9, 9, 12, 0, "tah"},
                {72, 400, 90, 412, 12, 0, "Testovaci PDF"},
                {72, 420, 90, 432, 12, 0, "  \t "}},
               0.8),
        encode({0, 0, 0, 0}, {{3, nan, 0, inf, 1, nan, -inf, 1e308}, {1, 5, 5, 5, 5, 0, 0, 0}},
               {{nan, nan, nan, nan, nan, 0xFFFFFFFF, "nan"},
                {-inf, -inf, inf, inf, -inf, 0x80000000, "inf"},
                {-1e308, -1e308, 1e308, 1e308, 1e-320, 0xF0F0F0, "obri"},
                {5, 5, 5, 5, 0, 0, "nic"}},
               nan),
        encode(page, grid,
               {{12, 12, 22, 22, 12, 0xFFFFFF, "a"},
                {200, 200, 212, 212, 12, 0, "b"},
                {0, 0, 612, 792, 12, 0, "c"},
                {395, 395, 400, 400, 12, 0, "d"}},
               0.5),
    };
}

// Small documents with each kind of finding and notice.
std::vector<std::string> pdf_seeds() {
    // Each document is built in its own block with its own PdfWriter, so the objects added for one
    // document stay with that writer.
    std::vector<std::string> seeds;
    {
        PdfWriter w;
        seeds.push_back(lumivex::test::build_document(w, {{"BT /F1 12 Tf 72 700 Td (Strana 1) Tj ET"}}));
    }
    {
        PdfWriter w;
        // An empty page list gives a document without pages.
        seeds.push_back(lumivex::test::build_document(w, {}));
    }
    {
        PdfWriter w;
        const int gs0 = w.add("<< /Type /ExtGState /CA 0.05 /ca .00001 >>");
        const int gs1 = w.add("<< /Type /ExtGState /ca 0.5 >>");
        // As used here, a PageSpec's first field is the content, the second holds page-dictionary
        // entries such as /Annots, and the third holds resource entries.
        seeds.push_back(lumivex::test::build_document(
            w, {{"q /GS0 gs 0 0 100 100 re f Q BT 3 Tr /F1 12 Tf 100 700 Td (Hidden) Tj ET", "",
                 "/ExtGState << /GS0 " + ref(gs0) + " /GS1 " + ref(gs1) + " >>"}}));
    }
    {
        PdfWriter w;
        const int off = w.add("<< /Type /OCG /Name (Skryta) >>");
        const int on = w.add("<< /Type /OCG /Name (Viditelna) >>");
        // MC0 refers to the group listed under /D /OFF, while MC1 refers to a group the content
        // never uses. The last argument carries catalog entries.
        seeds.push_back(lumivex::test::build_document(
            w, {{"/OC /MC0 BDC BT /F1 12 Tf 72 700 Td (Tajne) Tj ET EMC", "",
                 "/Properties << /MC0 " + ref(off) + " /MC1 " + ref(on) + " >>"}},
            "/OCProperties << /OCGs [" + ref(on) + " " + ref(off) + "] /D << /OFF [" + ref(off) + "] >> >>"));
    }
    {
        PdfWriter w;
        // Text placed left of the page, text at 0.5 pt, white text, text under a blue box filled
        // after it, and a word split over two lines.
        seeds.push_back(lumivex::test::build_document(
            w, {{"BT /F1 12 Tf -300 700 Td (mimo) Tj ET BT /F1 0.5 Tf 72 600 Td (male) Tj ET "
                 "BT 1 1 1 rg /F1 12 Tf 72 500 Td (bile) Tj ET "
                 "BT /F2 12 Tf 72 400 Td (pod) Tj ET 0 0 1 rg 60 390 200 40 re f "
                 "BT /F1 12 Tf 72 300 Td (trans-) Tj 0 -14 Td (formace) Tj ET"}}));
    }
    {
        PdfWriter w;
        const int note = w.add("<< /Type /Annot /Subtype /Text /Rect [10 40 30 60] /Contents (Poznamka) >>");
        const int field = w.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (jmeno) /Rect [50 50 150 70] /V (Jan) >>");
        const int link = w.add("<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A << /S /URI /URI (https://example.org) >> >>");
        // The parentheses inside the JavaScript are escaped so the literal string stays balanced:
        // the PDF text reads app.alert\(1\).
        const int js = w.add("<< /S /JavaScript /JS (app.alert\\(1\\)) >>");
        // The page has no content; the widget is listed both in /Annots and in the AcroForm's
        // /Fields.
        seeds.push_back(lumivex::test::build_document(
            w, {{"", "/Annots [" + ref(note) + " " + ref(field) + " " + ref(link) + "]"}},
            "/OpenAction " + ref(js) + " /AcroForm << /Fields [" + ref(field) + "] >>"));
    }
    {
        PdfWriter w;
        const int info = w.add("<< /Title " + lumivex::test::pdf_utf16("Výroční zpráva") + " /Producer (Writer) >>");
        const int text = w.add_flate_stream("prvni radek\ndruhy radek\n");
        const int filespec = w.add("<< /Type /Filespec /F (a.txt) /EF << /F " + ref(text) + " >> >>");
        const int tree = w.add("<< /Names [(a.txt) " + ref(filespec) + "] >>");
        // The embedded file is reached from the catalog through /Names, then /EmbeddedFiles, the
        // filespec and /EF. The last argument carries /Info.
        seeds.push_back(lumivex::test::build_document(w, {{""}}, "/Names << /EmbeddedFiles " + ref(tree) + " >>",
                                                      "/Info " + ref(info)));
    }
    {
        // What the paint-order stage judges: clips, later paints, alpha and
        // soft masks in a form, a pattern and a shading under text, a Type 3
        // font without ink, a form in a switched-off layer.
        PdfWriter w;
        const int helv = w.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        const int ocg = w.add("<< /Type /OCG /Name (Vrstva) >>");
        const int form = w.add_stream("/GS0 gs BT /F1 12 Tf 72 500 Td (pruhledny) Tj ET",
                                      "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 " +
                                          ref(helv) + " >> /ExtGState << /GS0 << /ca 0 >> >> >>");
        const int layered = w.add_stream("BT /F1 12 Tf 72 480 Td (ve vrstve) Tj ET",
                                         "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /OC " + ref(ocg) +
                                             " /Resources << /Font << /F1 " + ref(helv) + " >> >>");
        // A single white pixel, which the content scales to 200 by 20 over the words drawn just
        // before it.
        const int image = w.add_stream("\xff\xff\xff", "/Type /XObject /Subtype /Image /Width 1 /Height 1 "
                                                       "/ColorSpace /DeviceRGB /BitsPerComponent 8");
        const int group = w.add_stream("", "/Type /XObject /Subtype /Form /BBox [0 0 612 792] "
                                           "/Group << /S /Transparency /CS /DeviceRGB >>");
        const int pattern = w.add_stream("0.2 0.5 0.2 rg 0 0 10 10 re f",
                                         "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] "
                                         "/XStep 10 /YStep 10 /Resources << >>");
        // A glyph that sets width 600 and paints nothing. The Differences array maps codes 97 to
        // 99 to it.
        const int glyph = w.add_stream("600 0 0 0 0 0 d1");
        const int type3 = w.add("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 "
                                "0 0] /CharProcs << /g " + ref(glyph) + " >> /Encoding << /Differences [97 /g /g /g] >> "
                                "/FirstChar 97 /LastChar 99 /Widths [600 600 600] >>");
        const std::string shading = "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 612 0] /Extend [true true] "
                                    "/Function << /FunctionType 2 /Domain [0 1] /C0 [0 0 1] /C1 [0 0 1] /N 1 >> >>";
        // The content clips to a 1-by-1 box, uses render mode 7, sets horizontal scaling to 1 %
        // with Tz, and draws both forms last. The shading is written inline in the resources
        // rather than as a referenced object.
        seeds.push_back(lumivex::test::build_document(
            w, {{"q 0 0 1 1 re W n BT /F1 12 Tf 72 700 Td (oriznuty) Tj ET Q\n"
                 "q BT 7 Tr /F1 12 Tf 72 680 Td (orez) Tj ET Q\n"
                 "BT /F1 12 Tf 72 660 Td (pod obrazkem) Tj ET q 200 0 0 20 70 655 cm /Im0 Do Q\n"
                 "q /GSm gs BT /F1 12 Tf 72 640 Td (maska) Tj ET Q\n"
                 "/Pattern cs /P0 scn 60 610 200 20 re f 0.2 0.5 0.2 rg BT /F1 12 Tf 72 615 Td (vzor) Tj ET\n"
                 "q 60 580 200 20 re W n /Sh0 sh Q 0 0 1 rg BT /F1 12 Tf 72 585 Td (prechod) Tj ET\n"
                 "BT /F3 12 Tf 72 560 Td (abc) Tj ET BT /F1 12 Tf 1 Tz 72 540 Td (stlaceny) Tj ET\n"
                 "/Fm0 Do /Fm1 Do\n",
                 "",
                 "/XObject << /Fm0 " + ref(form) + " /Fm1 " + ref(layered) + " /Im0 " + ref(image) +
                     " >> /ExtGState << /GSm << /SMask << /Type /Mask /S /Luminosity /G " + ref(group) +
                     " >> >> >> /Pattern << /P0 " + ref(pattern) + " >> /Shading << /Sh0 " + shading +
                     " >> /Font << /F1 " + ref(helv) + " /F3 " + ref(type3) + " >>"}},
            "/OCProperties << /OCGs [" + ref(ocg) + "] /D << /OFF [" + ref(ocg) + "] >> >>"));
    }
    {
        // Text in Screen mode over a white box, and text read as Unicode tag
        // characters from a font whose glyphs draw nothing.
        PdfWriter w;
        const int helv = w.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        const int glyph = w.add_stream("600 0 0 0 0 0 d1");
        const int cmap = w.add_stream(
            "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Tags def "
            "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfrange <61> <63> <DB40DC61> endbfrange "
            "endcmap CMapName currentdict /CMap defineresource pop end end");
        const int tags = w.add("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 "
                               "0] /CharProcs << /g " + ref(glyph) + " >> /Encoding << /Differences [97 /g /g /g] >> "
                               "/FirstChar 97 /LastChar 99 /Widths [600 600 600] /ToUnicode " + ref(cmap) + " >>");
        // The white box is filled before the text, and that text is drawn with GS1's Screen blend
        // mode.
        seeds.push_back(lumivex::test::build_document(
            w, {{"1 g 60 590 300 30 re f q /GS1 gs 0 g BT /F1 12 Tf 72 600 Td (prolnuty) Tj ET Q\n"
                 "BT /FT 12 Tf 72 560 Td (abcabc) Tj ET\n",
                 "", "/ExtGState << /GS1 << /BM /Screen >> >> /Font << /F1 " + ref(helv) + " /FT " + ref(tags) + " >>"}}));
    }
    {
        // A page tree that claims billions of pages and holds one.
        PdfWriter w;
        // The number is reserved first so the page's /Parent can refer to the tree before set()
        // writes it. build() takes the catalog number directly, without build_document.
        const int pages = w.reserve();
        const int page1 = w.add("<< /Type /Page /Parent " + ref(pages) + " /MediaBox [0 0 200 200] >>");
        // /Count is larger than a 32-bit int can hold.
        w.set(pages, "<< /Type /Pages /Kids [" + ref(page1) + "] /Count 9999999999 >>");
        seeds.push_back(w.build(w.add("<< /Type /Catalog /Pages " + ref(pages) + " >>")));
    }
    {
        // A page tree that promises a page it does not have.
        PdfWriter w;
        const int pages = w.reserve();
        const int page1 = w.add("<< /Type /Page /Parent " + ref(pages) + " /MediaBox [0 0 200 200] /Rotate 90 >>");
        // /Count says 3 while /Kids lists two entries, one of them object 99, which is never
        // added.
        w.set(pages, "<< /Type /Pages /Kids [" + ref(page1) + " 99 0 R] /Count 3 >>");
        const int catalog = w.add("<< /Type /Catalog /Pages " + ref(pages) + " >>");
        seeds.push_back(w.build(catalog));
    }
    return seeds;
}

// Every document under the name ending ".pdf", and the first two (a page of
// text, no pages) under every other ending too.
std::vector<std::string> analysis_seeds() {
    const std::vector<std::string> documents = pdf_seeds();
    std::vector<std::string> seeds;
    // The leading byte selects the file-name ending. Byte 0 selects ".pdf".
    for (const std::string& document : documents) seeds.push_back(std::string(1, '\0') + document);
    // Endings 1 to 5 each get the first two documents: 5 × 2 = 10 more seeds, 21 in all for the 11
    // documents above.
    for (std::size_t ending = 1; ending < lumivex::fuzz::FILE_NAME_ENDING_COUNT; ++ending)
        for (std::size_t i = 0; i < 2 && i < documents.size(); ++i)
            seeds.push_back(std::string(1, static_cast<char>(ending)) + documents[i]);
    return seeds;
}

}  // namespace

// Returns 2 on a wrong argument count, 1 when any directory or seed cannot be written, and 0
// otherwise. A failure stops the remaining targets, but directories already written stay in place.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds OUT_DIR\n");
        return 2;
    }
    const fs::path out = argv[1];
    try {
        // Each directory is named after the fuzz target whose input form its seeds use.
        write_seeds(out / "literal_fuzz", literal_seeds());
        write_seeds(out / "content_scanners_fuzz", content_scanner_seeds());
        write_seeds(out / "span_checks_fuzz", span_seeds());
        write_seeds(out / "analysis_fuzz", analysis_seeds());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
