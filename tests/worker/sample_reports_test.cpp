// A document with one finding of each common kind gives the full report,
// byte for byte.

#include <gtest/gtest.h>

#include "support/pdf_writer.h"
#include "support/run_program.h"

namespace lumivex::test {
namespace {

// Two pages: a switched-off layer, an annotation note, a hidden-layer text and
// a tiny text on page 1; a filled form field and white text on a white box on
// page 2. Czech letters in the content are windows-1252 (WinAnsiEncoding).
std::string contract_document() {
    // Compares the worker's whole report for two documents byte for byte, once with all checks and
    // once with --no-extra-checks, the option lists that SampleReports takes as its parameter.
    // contract_document packs one finding of each common kind onto two pages, and clean_document
    // has only a producer entry. The tests pin the exact wording, order and spacing of every line,
    // with status 1 for the contract and 0 for the clean document.
    PdfWriter writer;
    const int info = writer.add("<< /Title " + pdf_utf16("Smlouva o dílo") + " >>");
    const int layer = writer.add("<< /Type /OCG /Name (Poznamky) >>");
    // WinAnsiEncoding lets the single bytes in the page contents stand for the accented letters.
    const int font = writer.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    // The note's contents are UTF-16 and are printed decoded.
    const int note = writer.add("<< /Type /Annot /Subtype /Text /Rect [500 750 520 770] /Contents " +
                                pdf_utf16("Zkontrolovat článek 3") + " >>");
    // The field has no /Parent, so the report names it by its bare /T.
    const int field = writer.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (jmeno) /Rect [72 500 272 520] /V " +
                                 pdf_utf16("Jan Novák") + " /DA (/Helv 10 Tf 0 g) >>");
    // Both pages share these resources; /MC0 names the layer that the catalog switches off.
    const std::string resources = "/Font << /F3 " + ref(font) + " >> /Properties << /MC0 " + ref(layer) + " >>";
    // Page 1 has a visible line, a line marked /OC /MC0 that lies in the switched-off layer, and
    // text at 0.5 pt, which the report shows as size 0.50.
    const std::string page1 =
        "BT /F3 12 Tf 72 700 Td (Smluvn\xED strany) Tj ET\n"
        "/OC /MC0 BDC BT /F3 12 Tf 72 650 Td (Skryt\\341 pozn\\341mka) Tj ET EMC\n"
        "BT /F3 0.5 Tf 72 600 Td (drobn\xFD text) Tj ET\n";
    // '1 g' sets the fill to white for both the box and the text drawn on it, so that text gives
    // two findings: light text and same colour as the box.
    const std::string page2 =
        "1 g 60 590 200 40 re f\n"
        "BT /F3 9 Tf 72 605 Td (b\xEDl\xFD text) Tj ET\n";
    // The layer is both listed and switched off under /D /OFF, which gives the invisible-layers
    // notice before page 1.
    return build_document(writer,
                          {{page1, "/Annots [" + ref(note) + "]", resources},
                           {page2, "/Annots [" + ref(field) + "]", resources}},
                          "/OCProperties << /OCGs [" + ref(layer) + "] /D << /OFF [" + ref(layer) + "] >> >> "
                          "/AcroForm << /Fields [" + ref(field) + "] /DA (/Helv 10 Tf 0 g) >>",
                          "/Info " + ref(info));
}

// A clean two-page document whose only metadata is a producer entry.
std::string clean_document() {
    PdfWriter writer;
    const int info = writer.add("<< /Producer (Writer) >>");
    return build_document(writer,
                          {{"BT /F1 12 Tf 72 700 Td (Strana 1) Tj ET"}, {"BT /F1 12 Tf 72 700 Td (Strana 2) Tj ET"}},
                          "", "/Info " + ref(info));
}

// Both reports are the same with and without the checks beyond them: nothing
// in these documents is hidden in a way only those checks see.
class SampleReports : public ::testing::TestWithParam<std::vector<std::string>> {
protected:
    RunResult analyze(const std::string& name, const std::string& bytes) {
        std::vector<std::string> args = {"--mem-limit-mb", "512"};
        // The parameter's options go between the memory limit and the file path.
        args.insert(args.end(), GetParam().begin(), GetParam().end());
        args.push_back(dir_.write(name, bytes).string());
        return run_worker(args);
    }
    TempDir dir_;
};

// The name function turns the empty option list into AllChecks and the other one into
// NoExtraChecks.
INSTANTIATE_TEST_SUITE_P(Options, SampleReports,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"--no-extra-checks"}),
                         [](const auto& info) { return info.param.empty() ? "AllChecks" : "NoExtraChecks"; });

TEST_P(SampleReports, CleanTwoPages) {
    const RunResult r = analyze("cisty.pdf", clean_document());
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

TEST_P(SampleReports, ContractWithOneFindingOfEachKind) {
    const RunResult r = analyze("smlouva.pdf", contract_document());
    EXPECT_EQ(r.status, 1);
    // Findings come in page order, each page block ends with a blank line, and the report ends
    // with the dashed line alone because findings leave out the verdict sentence.
    EXPECT_EQ(r.out,
              "--- Definitivní analýza souboru (správná metoda): smlouva.pdf ---\n"
              "INFO: Dokument obsahuje text v metadatech:\n"
              "    title: Smlouva o dílo\n"
              "\n"
              "INFO: V dokumentu byly nalezeny neviditelné vrstvy.\n"
              "\n"
              "--- Analýza strany 1 ---\n"
              "[!] Nalezen text v anotaci:\n"
              "    Text: 'Zkontrolovat článek 3'\n"
              "[!] Nalezen skrytý text (v neviditelné vrstvě):\n"
              "    Text: 'Skrytá poznámka'\n"
              "[!] Nalezen skrytý text (velmi malé písmo):\n"
              "    Text: 'drobný text' (velikost: 0.50)\n"
              "\n"
              "--- Analýza strany 2 ---\n"
              "[!] Nalezen text ve formulářovém poli:\n"
              "    Název pole: jmeno\n"
              "    Hodnota: 'Jan Novák'\n"
              "[!] Nalezen téměř neviditelný světlý text:\n"
              "    Text: 'bílý text' (RGB: 255,255,255; velikost: 9.00)\n"
              "[!] Nalezen skrytý text (shodná barva):\n"
              "    Text: 'bílý text'\n"
              "\n"
              "--------------------\n");
}

}  // namespace
}  // namespace lumivex::test
