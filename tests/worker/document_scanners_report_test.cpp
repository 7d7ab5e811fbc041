// Notices about actions, metadata and embedded files in the real worker's report.

#include <gtest/gtest.h>

#include "support/pdf_writer.h"
#include "support/report_text.h"
#include "support/run_program.h"

namespace lumivex::test {
namespace {

// Builds small PDFs with PdfWriter, runs the worker on each and checks the report's notices for
// metadata, embedded files and actions. analyze writes the bytes into the fixture's TempDir and
// runs the worker with a 512 MB memory limit. embed wraps a stream object in a /Filespec whose /EF
// /F points to it, and the tests list these filespecs in /EmbeddedFiles name trees. In the
// expected reports these notices are INFO lines that leave the exit status at 0, while an
// unreadable first file or a looping name tree leaves out the files' contents. hex writes each
// byte as two upper-case hexadecimal digits, high nibble first.
std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

class DocumentScannersReport : public ::testing::Test {
protected:
    RunResult analyze(const std::string& name, const std::string& bytes) {
        return run_worker({"--mem-limit-mb", "512", dir_.write(name, bytes).string()});
    }
    // A /Filespec dictionary with an embedded file stream.
    int embed(PdfWriter& writer, int stream, const std::string& name_entry = "") {
        // Returns the object number of the new filespec; name_entry is spliced in verbatim just
        // before /EF.
        return writer.add("<< /Type /Filespec " + name_entry + " /EF << /F " + ref(stream) + " >> >>");
    }
    TempDir dir_;
};

// The blank /Title ( ) is left out of the metadata listing, so only the producer line shows; with
// no finding the report ends with the clean verdict sentence and status 0.
TEST_F(DocumentScannersReport, CleanTwoPageDocumentWithProducer) {
    PdfWriter writer;
    const int info = writer.add("<< /Producer (Writer) /Title ( ) >>");
    const RunResult r = analyze("cisty.pdf",
                                build_document(writer, {{"BT /F1 12 Tf 72 700 Td (Strana 1) Tj ET"},
                                                        {"BT /F1 12 Tf 72 700 Td (Strana 2) Tj ET"}},
                                               "", "/Info " + ref(info)));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "--- Definitivní analýza souboru (správná metoda): cisty.pdf ---\n"
              "INFO: Dokument obsahuje text v metadatech:\n"
              "    producer: Writer\n"
              "\n"
              "--- Analýza strany 1 ---\n"
              "\n"
              "--- Analýza strany 2 ---\n"
              "\n"
              "--------------------\n"
              "V dokumentu nebyl nalezen žádný skrytý nebo podezřelý text.\n");
}

TEST_F(DocumentScannersReport, MetadataAndEmbeddedFilesExample) {
    PdfWriter writer;
    // The UTF-16 title is printed decoded, the author's surrounding blanks and tab are trimmed,
    // and the blank subject is dropped.
    const int info = writer.add("<< /Title " + pdf_utf16("Výroční zpráva") + " /Author (  Redakce\t) /Subject ( ) >>");
    // The text is windows-1250; as hexadecimal data padded with blanks its
    // stored length is 61 bytes.
    const std::string text = "prvn\xED \xF8\xE1" "dek\n\nt\xF8" "et\xED \xF8\xE1" "dek";
    // 24 bytes of text give 48 hex digits, plus the closing '>' that is 49 characters, so 12
    // blanks pad the stream to the 61 bytes the listing reports; the size shown is the stored
    // length, not the 24 decoded bytes.
    std::string hex_data = hex(text) + ">";
    hex_data += std::string(61 - hex_data.size(), ' ');
    const int notes = writer.add_stream(hex_data, "/Filter /ASCIIHexDecode");
    std::string binary;
    // Every seventh byte is 'a' and every other byte is i % 32, a value from 0 to 31, so the
    // 900-byte stream is judged binary and its text is withheld.
    for (int i = 0; i < 900; ++i) binary.push_back(static_cast<char>(i % 7 == 0 ? 'a' : i % 32));
    const int data = writer.add_stream(binary);
    // The /Names array pairs each file name with a filespec reference; their order gives indexes 0
    // and 1 in the listing.
    const int tree = writer.add("<< /Names [(poznamky.txt) " + ref(embed(writer, notes)) + " (data.bin) " +
                                ref(embed(writer, data)) + "] >>");
    const RunResult r = analyze("priklad.pdf", build_document(writer, {{""}}, "/Names << /EmbeddedFiles " + ref(tree) + " >>",
                                                              "/Info " + ref(info)));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, report_head("priklad.pdf") +
                         "INFO: Dokument obsahuje text v metadatech:\n"
                         "    title: Výroční zpráva\n"
                         "    author: Redakce\n"
                         "\n"
                         "INFO: Dokument obsahuje vložené soubory:\n"
                         "    poznamky.txt (index 0, 61 bajtů)\n"
                         "        Obsah (textově):\n"
                         "            první řádek\n"
                         "            \n"
                         "            třetí řádek\n"
                         "    data.bin (index 1, 900 bajtů)\n"
                         "        [Obsah vypadá binárně, text nevypsán.]\n" +
                         page_head(1) + CLEAN_END);
}

TEST_F(DocumentScannersReport, NameTreeWithKidsUnnamedAndEmptyFiles) {
    PdfWriter writer;
    const int empty = writer.add_stream("");
    const int text = writer.add_flate_stream("řádek");
    // An empty name string, even with empty /Limits, is listed as embedded_ followed by its index;
    // the zero-byte stream is reported as binary rather than as empty text.
    const int leaf1 = writer.add("<< /Limits [() ()] /Names [() " + ref(embed(writer, empty)) + "] >>");
    // The UTF-16 name of the second leaf is shown decoded.
    const int leaf2 = writer.add("<< /Names [" + pdf_utf16("č.txt") + " " + ref(embed(writer, text)) + "] >>");
    // The root holds only /Kids, so both leaves are walked in order and their files are numbered
    // across leaves.
    const int root = writer.add("<< /Kids [" + ref(leaf1) + " " + ref(leaf2) + "] >>");
    const RunResult r = analyze("kids.pdf", build_document(writer, {{""}}, "/Names << /EmbeddedFiles " + ref(root) + " >>"));
    EXPECT_EQ(r.status, 0);
    // The flate stream's size is its compressed length, which this test does not pin down, so it
    // checks the listing up to that number and the decoded content in a separate search.
    EXPECT_NE(r.out.find("\nINFO: Dokument obsahuje vložené soubory:\n"
                         "    embedded_0 (index 0, 0 bajtů)\n"
                         "        [Obsah vypadá binárně, text nevypsán.]\n"
                         "    č.txt (index 1, "),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(" bajtů)\n        Obsah (textově):\n            řádek\n"), std::string::npos) << r.out;
}

TEST_F(DocumentScannersReport, FirstFileUnreadableHidesAllContents) {
    PdfWriter writer;
    // A plain dictionary with /Length but no stream data; its listing line still shows 5 bytes.
    const int not_stream = writer.add("<< /Length 5 >>");
    const int text = writer.add_stream("hello");
    const int tree = writer.add("<< /Names [(a) " + ref(embed(writer, not_stream)) + " (b) " + ref(embed(writer, text)) +
                                "] >>");
    const RunResult r = analyze("a.pdf", build_document(writer, {{""}}, "/Names << /EmbeddedFiles " + ref(tree) + " >>"));
    // Once the first file cannot be read, no file gets a content block, not even the readable
    // second one, and the blank line and the first page head follow straight on.
    EXPECT_NE(r.out.find("INFO: Dokument obsahuje vložené soubory:\n"
                         "    a (index 0, 5 bajtů)\n"
                         "    b (index 1, 5 bajtů)\n\n--- Analýza"),
              std::string::npos)
        << r.out;
}

TEST_F(DocumentScannersReport, LaterFileUnreadableGetsItsListingLineOnly) {
    PdfWriter writer;
    const int text = writer.add_stream("hello");
    // b claims a flate stream of 3 bytes but has no data; c is a filespec whose /EF points to an
    // object that does not exist, so its size is reported as unknown.
    const int broken = writer.add("<< /Filter /FlateDecode /Length 3 >>");
    const int no_length = writer.add("<< /Type /Filespec /EF << /F 999 0 R >> >>");
    const int tree = writer.add("<< /Names [(a) " + ref(embed(writer, text)) + " (b) " + ref(embed(writer, broken)) +
                                " (c) " + ref(no_length) + "] >>");
    const RunResult r = analyze("a.pdf", build_document(writer, {{""}}, "/Names << /EmbeddedFiles " + ref(tree) + " >>"));
    // a, listed before the broken files, keeps its content block; b and c get only their listing
    // lines.
    EXPECT_NE(r.out.find("    a (index 0, 5 bajtů)\n"
                         "        Obsah (textově):\n"
                         "            hello\n"
                         "    b (index 1, 3 bajtů)\n"
                         "    c (index 2, neznámá velikost)\n\n"),
              std::string::npos)
        << r.out;
}

TEST_F(DocumentScannersReport, DamagedNameTreeStopsTheListingWithoutContents) {
    PdfWriter writer;
    const int text = writer.add_stream("hello");
    // reserve allocates root's object number so leaf can point back to it before root's text is
    // set.
    const int root = writer.reserve();
    const int leaf = writer.add("<< /Names [(b) " + ref(embed(writer, text)) + "] /Kids [" + ref(root) + "] >>");
    // Root and leaf each list one file and name the other as a kid, so the tree loops; the listing
    // stops after the two files and neither file's content is printed.
    writer.set(root, "<< /Names [(a) " + ref(embed(writer, text)) + "] /Kids [" + ref(leaf) + "] >>");
    const RunResult r = analyze("a.pdf", build_document(writer, {{""}}, "/Names << /EmbeddedFiles " + ref(root) + " >>"));
    EXPECT_NE(r.out.find("INFO: Dokument obsahuje vložené soubory:\n"
                         "    a (index 0, 5 bajtů)\n"
                         "    b (index 1, 5 bajtů)\n\n--- Analýza"),
              std::string::npos)
        << r.out;
}

TEST_F(DocumentScannersReport, ActionsAreNoticesAndLeaveTheVerdictClean) {
    PdfWriter writer;
    // The parentheses inside /JS are escaped as PDF string syntax requires.
    const int js = writer.add("<< /S /JavaScript /JS (app.alert\\(1\\)) >>");
    const int link = writer.add("<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A << /S /URI /URI (https://example.org) >> >>");
    const RunResult r = analyze("akce.pdf", build_document(writer, {{"", "/Annots [" + ref(link) + "]"}},
                                                           "/OpenAction " + ref(js)));
    EXPECT_EQ(r.status, 0);
    // Each action is listed with its object number and key; the /JS line shows the action
    // dictionary re-serialized without spaces.
    EXPECT_NE(r.out.find(report_head("akce.pdf") +
                         "\nINFO: Dokument obsahuje PDF akce / JavaScript / odkazy, které si zaslouží pozornost:\n"
                         "    Objekt " + std::to_string(js) + ", klíč /JS: <</S/JavaScript/JS(app.alert\\(1\\))>>\n"
                         "    Objekt " + std::to_string(link) + ", klíč /URI: "),
              std::string::npos)
        << r.out;
    // The catalog's /OpenAction gets its own line too, and the verdict stays clean.
    EXPECT_NE(r.out.find(", klíč /OpenAction: "), std::string::npos);
    EXPECT_NE(r.out.find(CLEAN_END), std::string::npos);
}

}  // namespace
}  // namespace lumivex::test
