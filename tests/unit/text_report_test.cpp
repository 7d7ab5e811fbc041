/*
 * Tests TextReport, which turns sink events into report lines on an ostream, and SinkTee, which
 * forwards each event to several sinks. The expected strings fix the document head, record heads
 * and details, gaps, page headings and closing lines. A stream buffer that records only flushed
 * output shows when lines reach a reader.
 */
#include "trevalo_pdf/text_report.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/collecting_sink.h"

namespace lumivex {
namespace {

// gap sets gap_before, which writes a blank line before the head.
Finding notice(std::string head, std::vector<std::string> details, bool gap = false) {
    Finding f;
    f.record_class = RecordClass::notice;
    f.kind = "test";
    f.head = std::move(head);
    f.details = std::move(details);
    f.gap_before = gap;
    return f;
}

// The empty head adds its details to the record before it. page_started writes a blank line before
// and after its heading. document_finished(false) ends with the separator and the no-findings
// line.
TEST(TextReport, WritesHeadsDetailsGapsAndClosingLines) {
    std::ostringstream out;
    TextReport report(out);
    report.document_started("a.pdf");
    report.record(notice("INFO: jedna", {"    x"}));
    report.record(notice("INFO: dve", {}, true));
    report.record(notice("", {"    pokracovani"}));  // continues the record before it
    report.page_started(1);
    report.document_finished(false);
    EXPECT_EQ(out.str(),
              "--- Definitivní analýza souboru (správná metoda): a.pdf ---\n"
              "INFO: jedna\n    x\n\nINFO: dve\n    pokracovani\n\n--- Analýza strany 1 ---\n\n"
              "--------------------\nV dokumentu nebyl nalezen žádný skrytý nebo podezřelý text.\n");
}

// With findings, only the separator follows a blank line. early_error writes its message alone,
// with no document head.
TEST(TextReport, FindingsLeaveOutTheCleanLineAndEarlyErrorsStandAlone) {
    std::ostringstream found;
    TextReport(found).document_finished(true);
    EXPECT_EQ(found.str(), "\n--------------------\n");

    std::ostringstream early;
    TextReport(early).early_error("Chyba: Soubor 'x' neexistuje.");
    EXPECT_EQ(early.str(), "Chyba: Soubor 'x' neexistuje.\n");
}

// A stream buffer whose reader sees what was flushed, and only that.
class FlushedBuffer : public std::stringbuf {
public:
    // The buffer's contents as of the last sync, that is, what a flush has made visible.
    std::string delivered;

protected:
    int sync() override {
        delivered = str();
        return 0;
    }
};

// The document head, checkpoint, each page heading and the end flush. A record written after a
// page heading waits for the next flush.
TEST(TextReport, LinesReachTheReaderAtPageHeadsCheckpointsAndTheEnd) {
    FlushedBuffer buffer;
    std::ostream out(&buffer);
    TextReport report(out);
    report.document_started("a.pdf");
    const std::string head = "--- Definitivní analýza souboru (správná metoda): a.pdf ---\n";
    EXPECT_EQ(buffer.delivered, head);

    report.record(notice("INFO: jedna", {"    x"}));
    EXPECT_EQ(buffer.delivered, head) << "a record alone is not flushed";
    report.checkpoint();
    EXPECT_EQ(buffer.delivered, head + "INFO: jedna\n    x\n");

    report.page_started(1);
    report.record(notice("INFO: dve", {}));
    EXPECT_EQ(buffer.delivered, head + "INFO: jedna\n    x\n\n--- Analýza strany 1 ---\n");
    report.document_finished(true);
    EXPECT_EQ(buffer.delivered, buffer.str());
}

// Each of the five calls reaches both sinks with its arguments unchanged.
TEST(SinkTee, HandsEveryCallToEverySinkInOrder) {
    testing_support::CollectingSink a;
    testing_support::CollectingSink b;
    SinkTee tee({&a, &b});
    tee.document_started("d.pdf");
    tee.page_started(3);
    tee.record(notice("INFO: x", {}));
    tee.checkpoint();
    tee.document_finished(true);
    for (const auto* sink : {&a, &b}) {
        EXPECT_EQ(sink->checkpoints, 1);
        EXPECT_EQ(sink->file_name, "d.pdf");
        EXPECT_EQ(sink->pages, std::vector<int>{3});
        ASSERT_EQ(sink->records.size(), 1u);
        EXPECT_EQ(sink->finished_with, true);
    }
}

}  // namespace
}  // namespace lumivex
