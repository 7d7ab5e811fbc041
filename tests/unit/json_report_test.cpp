// The JSON writer fed with records directly: the document's parts, its
// verdict in every outcome, and output that stays valid JSON whatever the
// document's texts hold.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/report_schema.h"
#include "trevalo_pdf/json_report.h"

namespace lumivex {
namespace {

// A finding on one page with a head, a details line quoting the text, the text itself and a box;
// record_class keeps its default, which these tests read back under findings.
Finding span_finding(const char* kind, int page, const std::string& text, Rect rect) {
    Finding f;
    f.kind = kind;
    f.page = page;
    f.head = "[!] Nalezen skrytý text:";
    f.details = {"    Text: '" + text + "'"};
    f.text = text;
    f.rect = rect;
    return f;
}

// A notice: record_class is set, and the page is left at its default, read back as 0 below.
Finding notice(const char* kind, const std::string& head) {
    Finding f;
    f.record_class = RecordClass::notice;
    f.kind = kind;
    f.head = head;
    return f;
}

// Writes the report, expects exactly one newline at its end, parses it as JSON, which throws on
// invalid text, and turns each schema error into a test failure.
nlohmann::json written(const JsonReport& report) {
    std::ostringstream out;
    report.write(out);
    const std::string text = out.str();
    // find returns the first newline, so it must be the last character.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line";
    const nlohmann::json document = nlohmann::json::parse(text);
    for (const std::string& error : test::report_schema_errors(document)) ADD_FAILURE() << error;
    return document;
}

// A page finding makes the verdict suspicious. Findings and notices go to separate arrays, and
// pages_read follows the two page_started calls.
TEST(JsonReport, FindingsNoticesAndPages) {
    JsonReport report("dir/a.pdf");
    report.document_started("a.pdf");
    report.record(notice("metadata", "INFO: Dokument obsahuje text v metadatech:"));
    report.page_started(1);
    report.record(span_finding("tiny_font", 1, "drobný text", {72, 100, 80, 100.5}));
    report.page_started(2);
    Finding seen = span_finding("covered", 2, "pod obdélníkem", {1, 2, 3, 4});
    seen.visible_on_page = false;
    report.record(seen);
    report.document_finished(true);
    EXPECT_EQ(report.verdict(), "suspicious");

    const nlohmann::json document = written(report);
    EXPECT_EQ(document["file"], "dir/a.pdf");
    EXPECT_EQ(document["verdict"], "suspicious");
    EXPECT_EQ(document["pages_read"], 2);
    EXPECT_EQ(document["complete"], true);
    ASSERT_EQ(document["findings"].size(), 2u);
    EXPECT_EQ(document["findings"][0]["kind"], "tiny_font");
    EXPECT_EQ(document["findings"][0]["page"], 1);
    EXPECT_EQ(document["findings"][0]["text"], "drobný text");
    EXPECT_EQ(document["findings"][0]["details"][0], "    Text: 'drobný text'");
    EXPECT_EQ(document["findings"][0]["rect"], (nlohmann::json{{"x0", 72}, {"y0", 100}, {"x1", 80}, {"y1", 100.5}}));
    // visible_on_page is written only for the finding whose flag was set to false.
    EXPECT_FALSE(document["findings"][0].contains("visible_on_page"));
    EXPECT_EQ(document["findings"][1]["visible_on_page"], false);
    ASSERT_EQ(document["notices"].size(), 1u);
    EXPECT_EQ(document["notices"][0]["kind"], "metadata");
    EXPECT_EQ(document["notices"][0]["page"], 0);
    EXPECT_EQ(document["errors"], nlohmann::json::array());
}

// Notices alone leave the verdict clean, even with false passed to document_finished.
TEST(JsonReport, NoticesAloneAreClean) {
    JsonReport report("a.pdf");
    report.document_started("a.pdf");
    report.record(notice("actions", "INFO: …"));
    report.page_started(1);
    report.document_finished(false);
    EXPECT_EQ(written(report)["verdict"], "clean");
}

// Without document_started, the early error alone decides: verdict error, nothing read, and one
// document_unreadable error.
TEST(JsonReport, EarlyErrorIsTheVerdictError) {
    JsonReport report("missing.pdf");
    report.early_error("Chyba: Soubor 'missing.pdf' neexistuje.");
    const nlohmann::json document = written(report);
    EXPECT_EQ(document["verdict"], "error");
    EXPECT_EQ(document["complete"], false);
    EXPECT_EQ(document["pages_read"], 0);
    EXPECT_EQ(document["errors"], (nlohmann::json::array({{{"kind", "document_unreadable"},
                                                           {"message", "Chyba: Soubor 'missing.pdf' neexistuje."}}})));
}

// A failure after page 1 keeps the verdict suspicious and complete false; the flag picks the error
// kind.
TEST(JsonReport, FailureAfterSomePagesIsSuspiciousAndIncomplete) {
    for (const bool out_of_memory : {true, false}) {
        SCOPED_TRACE(out_of_memory);
        JsonReport report("a.pdf");
        report.document_started("a.pdf");
        report.page_started(1);
        report.analysis_failed("std::bad_alloc", out_of_memory);
        const nlohmann::json document = written(report);
        EXPECT_EQ(document["verdict"], "suspicious");
        EXPECT_EQ(document["complete"], false);
        EXPECT_EQ(document["pages_read"], 1);
        EXPECT_EQ(document["errors"][0]["kind"], out_of_memory ? "out_of_memory" : "analysis_failed");
        EXPECT_EQ(document["errors"][0]["message"], "std::bad_alloc");
    }
}

// A page_load_failed finding is also copied into errors, with its page.
TEST(JsonReport, UnloadablePageIsAFindingAndAnError) {
    JsonReport report("a.pdf");
    report.document_started("a.pdf");
    report.page_started(1);
    Finding failed;
    failed.kind = "page_load_failed";
    failed.page = 1;
    failed.head = "[!] Upozornění: Stranu 1 se nepodařilo načíst (x). Označuji dokument jako podezřelý.";
    report.record(failed);
    report.document_finished(true);
    const nlohmann::json document = written(report);
    EXPECT_EQ(document["findings"][0]["kind"], "page_load_failed");
    EXPECT_EQ(document["errors"][0]["kind"], "page_load_failed");
    EXPECT_EQ(document["errors"][0]["page"], 1);
}

// Each byte that is not valid UTF-8 becomes the three-byte replacement sequence, in the file name
// and in the text. The NUL stays, so 7 bytes become 9: 6 are kept and 1 is replaced by 3. A box
// with an infinite side is left out.
TEST(JsonReport, TextsThatAreNotUtf8AndBoxesThatAreNotFiniteStayValid) {
    JsonReport report("a\xff.pdf");
    report.document_started("a.pdf");
    report.page_started(1);
    report.record(span_finding("off_page", 1, std::string("nul\0l \xc3", 7),
                               {0, 0, std::numeric_limits<double>::infinity(), 1}));
    report.document_finished(true);
    const nlohmann::json document = written(report);
    EXPECT_EQ(document["file"], "a\xef\xbf\xbd.pdf");
    EXPECT_EQ(document["findings"][0]["text"], std::string("nul\0l \xef\xbf\xbd", 9));
    EXPECT_FALSE(document["findings"][0].contains("rect"));
}

// A run that started but never finished is suspicious, not clean.
TEST(JsonReport, RunThatNeverFinishedIsNotClean) {
    JsonReport report("a.pdf");
    report.document_started("a.pdf");
    EXPECT_EQ(written(report)["verdict"], "suspicious");
}

}  // namespace
}  // namespace lumivex
