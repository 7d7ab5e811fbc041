// Reports of the analysis driver, through the real executable on tiny PDFs.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/pdf_writer.h"
#include "support/report_text.h"
#include "support/run_program.h"

namespace lumivex::test {
namespace {

// Checks the worker's plain-text report for files that cannot be opened, documents with no pages,
// broken page trees, and annotation, form and layer findings, running the real executable on PDFs
// built with PdfWriter. DriverReport::analyze writes the bytes into its TempDir and runs the
// worker with a 512 MB limit, and several tests call run_worker directly to vary the options.
// failed_page and missing_pages build the expected warning lines, and lying_tree builds page trees
// whose /Count exceeds their real kids. A report with findings ends with the dashed line alone,
// without the verdict sentence, and exit status 1.
class DriverReport : public ::testing::Test {
protected:
    RunResult analyze(const std::string& name, const std::string& bytes) {
        return run_worker({"--mem-limit-mb", "512", dir_.write(name, bytes).string()});
    }
    TempDir dir_;
};

TEST_F(DriverReport, UnopenableFilesGiveTheEarlyErrorOnly) {
    // An empty file, a bare header and plain text all fail when opened.
    for (const char* bytes : {"", "%PDF-1.4\n", "just some text"}) {
        SCOPED_TRACE(bytes);
        const RunResult r = analyze("bad.pdf", bytes);
        EXPECT_EQ(r.status, 1);
        // rfind with position 0 returns 0 only when the output starts with the error prefix.
        ASSERT_EQ(r.out.rfind("Chyba při otevírání PDF: ", 0), 0u) << r.out;
        // The first newline being the last character means the report is exactly one line, with no
        // page heads and no closing line.
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "exactly one line";
    }
}

TEST_F(DriverReport, DocumentWithoutPages) {
    PdfWriter writer;
    // With no pages the report has no page heads, only the head and the clean ending.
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
    // reserve lets the page name its parent before the parent's text is written by set.
    const int pages = writer.reserve();
    const int page1 = writer.add("<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /MediaBox [0 0 200 200] >>");
    writer.set(pages, "<< /Type /Pages /Kids [" + std::to_string(page1) + " 0 R 99 0 R] /Count 3 >>");
    const int catalog = writer.add("<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
    const RunResult r = analyze("rozbity.pdf", writer.build(catalog));
    EXPECT_EQ(r.status, 1);
    // Only page 3's failure line is asserted, right after its head; the run goes on past the
    // failing page and ends suspicious with status 1, without the clean verdict.
    EXPECT_NE(r.out.find(page_head(3) + "[!] Upozornění: Stranu 3 se nepodařilo načíst ("), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("). Označuji dokument jako podezřelý.\n\n--------------------\n"), std::string::npos);
    EXPECT_EQ(r.out.find("V dokumentu nebyl nalezen"), std::string::npos);
}

// The prescribed line of page `n` that MuPDF could not load.
std::string failed_page(int n, const std::string& message) {
    return "[!] Upozornění: Stranu " + std::to_string(n) + " se nepodařilo načíst (" + message +
           "). Označuji dokument jako podezřelý.\n";
}

// The one line for pages `first` to `last`, which the page tree has nothing for.
std::string missing_pages(int first, int last) {
    return "[!] Upozornění: Strany " + std::to_string(first) + "–" + std::to_string(last) +
           " se nepodařilo načíst (strom stránek dokumentu pro ně žádnou stranu neobsahuje). Označuji dokument jako "
           "podezřelý.\n";
}

// The closing line of a suspicious report; unlike CLEAN_END it has no verdict sentence.
const std::string SUSPICIOUS_END = "\n--------------------\n";

// A page tree of `kids` under a root claiming `count` pages.
std::string lying_tree(PdfWriter& writer, const std::string& count, int kids) {
    // The parent's number is reserved first so that each kid's /Parent can name it; the /Kids list
    // keeps a trailing blank.
    const int pages = writer.reserve();
    std::string list;
    for (int i = 0; i < kids; ++i)
        list += ref(writer.add("<< /Type /Page /Parent " + ref(pages) + " /MediaBox [0 0 200 200] >>")) + " ";
    writer.set(pages, "<< /Type /Pages /Kids [" + list + "] /Count " + count + " >>");
    // Returns the whole file with the catalog as its root.
    return writer.build(writer.add("<< /Type /Catalog /Pages " + ref(pages) + " >>"));
}

TEST_F(DriverReport, CountOfBillionsEndsWithOneFindingForTheMissingPages) {
    // MuPDF reads the /Count 9999999999 as 1410065407 (its low 32 bits).
    PdfWriter writer;
    // One real kid under a claimed 9999999999 pages: page 1 is analysed, page 2 fails, and pages 3
    // to 1410065407 share one line instead of a head each.
    const std::string pdf = lying_tree(writer, "9999999999", 1);
    // The same text report is expected with and without --no-extra-checks.
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--no-extra-checks"}}) {
        SCOPED_TRACE(options.empty() ? "all checks" : options[0]);
        std::vector<std::string> args = options;
        args.push_back(dir_.write("miliardy.pdf", pdf).string());
        const RunResult r = run_worker(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, report_head("miliardy.pdf") + page_head(1) + page_head(2) +
                             failed_page(2, "cannot find page 2 in page tree") + missing_pages(3, 1410065407) +
                             SUSPICIOUS_END);
    }
    // The JSON report, written at the end, is there and complete.
    const RunResult json = run_worker({"--json", dir_.write("miliardy.pdf", pdf).string()});
    EXPECT_EQ(json.status, 1);
    const auto report = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << json.out;
    EXPECT_EQ(report["complete"], true);
    EXPECT_EQ(report["verdict"], "suspicious");
    // Two findings: the second is page_load_failed on page 3, the first page of the folded run of
    // missing pages.
    ASSERT_EQ(report["findings"].size(), 2u);
    EXPECT_EQ(report["findings"][1]["kind"], "page_load_failed");
    EXPECT_EQ(report["findings"][1]["page"], 3);
}

TEST_F(DriverReport, ShortRunsOfMissingPagesKeepTheLinesOfEachPage) {
    const struct {
        const char* count;
        int kids;
        int last_listed;  // the last page with a head of its own
        // Whether the pages after last_listed are folded into one missing_pages line.
        bool one_finding_for_the_rest;
    } cases[] = {
        {"5", 3, 5, false},
        {"102", 1, 102, false},  // 100 pages after the first that failed
        {"103", 1, 2, true},     // 101
    };
    // Page kids + 1 always gets its own failure line. With count 102, the 100 pages after it still
    // get their own heads and lines; with 103, pages 3 to 103 (101 pages) fold into one line, so
    // only a run longer than 100 collapses.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        PdfWriter writer;
        const RunResult r = analyze("kratky.pdf", lying_tree(writer, c.count, c.kids));
        EXPECT_EQ(r.status, 1);
        std::string expected = report_head("kratky.pdf");
        for (int n = 1; n <= c.last_listed; ++n) {
            expected += page_head(n);
            // Pages beyond the real kids get a failure line under their head.
            if (n > c.kids) expected += failed_page(n, "cannot find page " + std::to_string(n) + " in page tree");
        }
        if (c.one_finding_for_the_rest) expected += missing_pages(c.last_listed + 1, std::stoi(c.count));
        EXPECT_EQ(r.out, expected + SUSPICIOUS_END);
    }
}

TEST_F(DriverReport, PageBehindAnInnerNodesLyingCountIsStillChecked) {
    // Index 1000 skips the inner node's claimed 1000 pages and finds the
    // root's second kid, with its note.
    PdfWriter writer;
    const int root = writer.reserve();
    const int inner = writer.reserve();
    const int first = writer.add("<< /Type /Page /Parent " + ref(inner) + " /MediaBox [0 0 200 200] >>");
    writer.set(inner, "<< /Type /Pages /Parent " + ref(root) + " /Kids [" + ref(first) + "] /Count 1000 >>");
    const int note = writer.add("<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (Za stromem) >>");
    const int second = writer.add("<< /Type /Page /Parent " + ref(root) + " /MediaBox [0 0 200 200] /Annots [" +
                                  ref(note) + "] >>");
    // The root claims 2000 pages and the inner node 1000, though each holds one real page: page 1
    // is inner's kid, pages 2 to 1000 are missing, 1001 is the root's second kid with its
    // annotation, and 1002 to 2000 are missing again.
    writer.set(root, "<< /Type /Pages /Kids [" + ref(inner) + " " + ref(second) + "] /Count 2000 >>");
    const RunResult r =
        analyze("skryta.pdf", writer.build(writer.add("<< /Type /Catalog /Pages " + ref(root) + " >>")));
    EXPECT_EQ(r.status, 1);
    // Each run of missing pages gives a failure line for its first page and one folded line for
    // the rest: 2 and then 3–1000, 1002 and then 1003–2000.
    EXPECT_EQ(r.out, report_head("skryta.pdf") + page_head(1) + page_head(2) +
                         failed_page(2, "cannot find page 2 in page tree") + missing_pages(3, 1000) + page_head(1001) +
                         "[!] Nalezen text v anotaci:\n"
                         "    Text: 'Za stromem'\n" +
                         page_head(1002) + failed_page(1002, "cannot find page 1002 in page tree") +
                         missing_pages(1003, 2000) + SUSPICIOUS_END);
}

TEST_F(DriverReport, KidsLeadingBackToTheRootEnd) {
    PdfWriter writer;
    const int root = writer.reserve();
    // back is a /Pages node whose only kid is the root itself, so descending into it loops.
    const int back = writer.add("<< /Type /Pages /Parent " + ref(root) + " /Kids [" + ref(root) + "] /Count 5000 >>");
    const int page = writer.add("<< /Type /Page /Parent " + ref(root) + " /MediaBox [0 0 200 200] >>");
    writer.set(root, "<< /Type /Pages /Kids [" + ref(page) + " " + ref(back) + "] /Count 10000 >>");
    const RunResult r = analyze("kruh.pdf", writer.build(writer.add("<< /Type /Catalog /Pages " + ref(root) + " >>")));
    EXPECT_EQ(r.status, 1);
    // Page 2 is reported as a cycle, not as missing, and pages 3 to 10000 share one line.
    EXPECT_EQ(r.out, report_head("kruh.pdf") + page_head(1) + page_head(2) + failed_page(2, "cycle in page tree") +
                         missing_pages(3, 10000) + SUSPICIOUS_END);
}

TEST_F(DriverReport, AnnotationNotesAndFormValues) {
    PdfWriter writer;
    // Contents made only of whitespace give no finding.
    const int blank = writer.add("<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (  \\t ) >>");
    const int note = writer.add("<< /Type /Annot /Subtype /Text /Rect [10 40 30 60] /Contents ( Radek 1\\nRadek 2 ) >>");
    // The /Contents of a link annotation is not reported, as the expected output shows.
    const int link = writer.add("<< /Type /Annot /Subtype /Link /Rect [10 70 30 90] /Contents (odkaz) >>");
    // The parent is written twice: first with no kids so the field can name it, then with the
    // field as its kid.
    const int parent = writer.add("<< /T (form) /Kids [] >>");
    // The field's value is UTF-16 with blanks around it, which the report trims.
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
    // The field name is the parent's /T and the field's own /T joined by a dot. The note keeps its
    // inner line break but loses its outer blanks, and the field with a blank value gives nothing.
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
    // A layer listed under /OFF gives only the notice, and since nothing is drawn in it the status
    // stays 0.
    const RunResult r = analyze("vrstvy.pdf", build_document(writer, {{""}}, ocprops));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, report_head("vrstvy.pdf") + "\nINFO: V dokumentu byly nalezeny neviditelné vrstvy.\n" + page_head(1) +
                         CLEAN_END);
}

}  // namespace
}  // namespace lumivex::test
