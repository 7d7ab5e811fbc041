// Reports of the analysis driver, through the real executable on tiny PDFs.

#include <gtest/gtest.h>

#include "support/pdf_writer.h"
#include "support/report_text.h"
#include "support/run_program.h"

namespace lumivex::test {
namespace {

class DriverReport : public ::testing::Test {
protected:
    RunResult analyze(const std::string& name, const std::string& bytes) {
        return run_worker({"--mem-limit-mb", "512", dir_.write(name, bytes).string()});
    }
    TempDir dir_;
};

TEST_F(DriverReport, UnopenableFilesGiveTheEarlyErrorOnly) {
    for (const char* bytes : {"", "%PDF-1.4\n", "just some text"}) {
        SCOPED_TRACE(bytes);
        const RunResult r = analyze("bad.pdf", bytes);
        EXPECT_EQ(r.status, 1);
        ASSERT_EQ(r.out.rfind("Chyba při otevírání PDF: ", 0), 0u) << r.out;
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "exactly one line";
    }
}

TEST_F(DriverReport, DocumentWithoutPages) {
    PdfWriter writer;
    const RunResult r = analyze("prazdny.pdf", build_document(writer, {}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, report_head("prazdny.pdf") + CLEAN_END);
}

TEST_F(DriverReport, CleanTwoPages) {
    PdfWriter writer;
    const RunResult r = analyze("cisty.pdf", build_document(writer, {{"BT /F1 12 Tf 72 700 Td (Strana 1) Tj ET"},
                                                                     {"BT /F1 12 Tf 72 700 Td (Strana 2) Tj ET"}}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, report_head("cisty.pdf") + page_head(1) + page_head(2) + CLEAN_END);
}

TEST_F(DriverReport, PageThatFailsToLoadIsAFindingAndTheRunGoesOn) {
    // The page tree claims three pages but its second kid does not exist.
    PdfWriter writer;
    const int pages = writer.reserve();
    const int page1 = writer.add("<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /MediaBox [0 0 200 200] >>");
    writer.set(pages, "<< /Type /Pages /Kids [" + std::to_string(page1) + " 0 R 99 0 R] /Count 3 >>");
    const int catalog = writer.add("<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
    const RunResult r = analyze("rozbity.pdf", writer.build(catalog));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(page_head(3) + "[!] Upozornění: Stranu 3 se nepodařilo načíst ("), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("). Označuji dokument jako podezřelý.\n\n--------------------\n"), std::string::npos);
    EXPECT_EQ(r.out.find("V dokumentu nebyl nalezen"), std::string::npos);
}

TEST_F(DriverReport, AnnotationNotesAndFormValues) {
    PdfWriter writer;
    const int blank = writer.add("<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (  \\t ) >>");
    const int note = writer.add("<< /Type /Annot /Subtype /Text /Rect [10 40 30 60] /Contents ( Radek 1\\nRadek 2 ) >>");
    const int link = writer.add("<< /Type /Annot /Subtype /Link /Rect [10 70 30 90] /Contents (odkaz) >>");
    const int parent = writer.add("<< /T (form) /Kids [] >>");
    const int field = writer.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (jmeno) /Parent " +
                                 std::to_string(parent) + " 0 R /Rect [50 50 150 70] /V " +
                                 pdf_utf16("  Jan Novák ") + " >>");
    const int empty_field = writer.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (prazdne) /Rect [50 80 150 100] /V ( ) >>");
    writer.set(parent, "<< /T (form) /Kids [" + std::to_string(field) + " 0 R] >>");
    const std::string annots = "/Annots [" + std::to_string(blank) + " 0 R " + std::to_string(note) + " 0 R " +
                               std::to_string(link) + " 0 R " + std::to_string(field) + " 0 R " +
                               std::to_string(empty_field) + " 0 R]";
    const RunResult r = analyze("formular.pdf", build_document(writer, {{"", annots}}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, report_head("formular.pdf") + page_head(1) +
                         "[!] Nalezen text v anotaci:\n"
                         "    Text: 'Radek 1\nRadek 2'\n"
                         "[!] Nalezen text ve formulářovém poli:\n"
                         "    Název pole: form.jmeno\n"
                         "    Hodnota: 'Jan Novák'\n"
                         "\n--------------------\n");
}

TEST_F(DriverReport, SwitchedOffLayerIsANoticeOnly) {
    PdfWriter writer;
    const int on = writer.add("<< /Type /OCG /Name (Viditelna) >>");
    const int off = writer.add("<< /Type /OCG /Name (Skryta) >>");
    const std::string ocprops = "/OCProperties << /OCGs [" + std::to_string(on) + " 0 R " + std::to_string(off) +
                                " 0 R] /D << /OFF [" + std::to_string(off) + " 0 R] >> >>";
    const RunResult r = analyze("vrstvy.pdf", build_document(writer, {{""}}, ocprops));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, report_head("vrstvy.pdf") + "\nINFO: V dokumentu byly nalezeny neviditelné vrstvy.\n" + page_head(1) +
                         CLEAN_END);
}

}  // namespace
}  // namespace lumivex::test
