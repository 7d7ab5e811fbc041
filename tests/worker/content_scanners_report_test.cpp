// Findings of the content-stream scanners in the real worker's report.

#include <gtest/gtest.h>

#include "support/pdf_writer.h"
#include "support/run_program.h"
#include "trevalo_pdf/worker_main.h"

namespace lumivex::test {
namespace {

// Writes each built document to a temporary file and runs the real worker on it, with a 512 MiB
// memory limit unless other options are given.
class ContentScannersReport : public ::testing::Test {
protected:
    RunResult analyze(const std::string& bytes, const std::vector<std::string>& extra = {"--mem-limit-mb", "512"}) {
        std::vector<std::string> args = extra;
        // The document path goes last, after any options.
        args.push_back(dir_.write("a.pdf", bytes).string());
        return run_worker(args);
    }
    TempDir dir_;
};

TEST_F(ContentScannersReport, LowAlphaGraphicsStatesGiveOneFinding) {
    PdfWriter writer;
    // gs0 sets both alphas low, and gs1's 0.5 is not reported, so only GS0 is listed. Its /ca of
    // .00001 is printed as 1e-05.
    const int gs0 = writer.add("<< /Type /ExtGState /CA 0.05 /ca .00001 >>");
    const int gs1 = writer.add("<< /Type /ExtGState /ca 0.5 >>");
    const RunResult r = analyze(build_document(
        writer, {{"/GS0 gs 0 0 10 10 re f", "", "/ExtGState << /GS0 " + ref(gs0) + " /GS1 " + ref(gs1) + " >>"}}));
    // Status 1 means something was found.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\n--- Analýza strany 1 ---\n"
                         "[!] Nalezena podezřelá grafická nastavení s velmi nízkou průhledností:\n"
                         "    GS0: /CA = 0.05\n"
                         "    GS0: /ca = 1e-05\n"
                         "\n--------------------\n"),
              std::string::npos)
        << r.out;
}

TEST_F(ContentScannersReport, TextInASwitchedOffLayer) {
    PdfWriter writer;
    const int off = writer.add("<< /Type /OCG /Name (Skryta) >>");
    const std::string ocprops = "/OCProperties << /OCGs [" + ref(off) + "] /D << /OFF [" + ref(off) + "] >> >>";
    // The second marked section paints an empty string in the same switched-off layer, and it is
    // still reported, with empty quotes.
    const RunResult r = analyze(build_document(
        writer,
        {{"/OC /MC0 BDC BT /F1 12 Tf 72 700 Td (Skryt\\341 pozn\\341mka) Tj ET EMC /OC /MC0 BDC () Tj EMC", "",
          "/Properties << /MC0 " + ref(off) + " >>"}},
        ocprops));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("--- Analýza strany 1 ---\n"
                         "[!] Nalezen skrytý text (v neviditelné vrstvě):\n"
                         "    Text: 'Skrytá poznámka'\n"
                         "[!] Nalezen skrytý text (v neviditelné vrstvě):\n"
                         "    Text: ''\n"),
              std::string::npos)
        << r.out;
}

TEST_F(ContentScannersReport, TextInRenderingMode3) {
    PdfWriter writer;
    const RunResult r = analyze(build_document(writer, {{"BT 3 Tr /F1 12 Tf 100 700 Td (Hidden) Tj ET"}}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("[!] Nalezen skrytý text (rendering mód 3):\n    Text: 'Hidden'\n"), std::string::npos)
        << r.out;
}

// /Contents holds a real stream and a dictionary. The content-stream finding is then expected to
// vanish while GS0, read from the resources, is still reported.
TEST_F(ContentScannersReport, ContentsEntryThatIsNotAStreamEmptiesOnlyTheContentScanners) {
    PdfWriter writer;
    const int gs0 = writer.add("<< /CA 0 >>");
    const int not_stream = writer.add("<< /Foo 1 >>");
    const int content = writer.add_stream("BT 3 Tr /F1 12 Tf 100 700 Td (Hidden) Tj ET");
    const RunResult r = analyze(build_document(
        writer, {{"", "/Contents [" + ref(content) + " " + ref(not_stream) + "]", "/ExtGState << /GS0 " + ref(gs0) + " >>"}}));
    EXPECT_EQ(r.out.find("rendering mód 3"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("    GS0: /CA = 0.0\n"), std::string::npos) << r.out;
}

// A content stream that inflates to 600 MiB of blanks around a little text.
std::string inflating_document() {
    // One MiB of spaces repeated 300 times on each side of the text inflates to about 600 MiB,
    // above the 512 MiB limit.
    const std::string mib(1u << 20, ' ');
    PdfWriter writer;
    const int stream = writer.add_flate_stream(
        {{mib, 300}, {"BT /F1 12 Tf 72 700 Td (Ahoj) Tj ET", 1}, {mib, 300}});
    return build_document(writer, {{"", "/Contents " + ref(stream)}});
}

TEST_F(ContentScannersReport, RunningOutOfMemoryIsNeverAbsorbed) {
    if (!MEMORY_LIMIT_ENFORCED) GTEST_SKIP() << "the AddressSanitizer build runs its worker without a memory limit";
    const std::string doc = inflating_document();
    const RunResult limited = analyze(doc);
    EXPECT_EQ(limited.status, 1);
    // The limited run must not end in the no-findings report, and its error stream must name the
    // memory failure.
    EXPECT_EQ(limited.out.find("V dokumentu nebyl nalezen"), std::string::npos) << limited.out;
    EXPECT_NE(limited.err.find("došla paměť"), std::string::npos) << limited.err;

    // Inflating 600 MiB takes long; the limited run above had its JSON twin.
    const RunResult unlimited = run_worker({dir_.write("a.pdf", doc).string()}, JsonTwin::skip);
    EXPECT_EQ(unlimited.status, 0) << unlimited.err;
    EXPECT_NE(unlimited.out.find("V dokumentu nebyl nalezen"), std::string::npos);
}

}  // namespace
}  // namespace lumivex::test
