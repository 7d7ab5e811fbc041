/*
 * Checks how PictureMarkCollector chooses, numbers and caps the marks it builds from findings
 * passed to record(), reading the results back through marks() and left_out().
 */
#include "trevalo_pdf/picture_sink.h"

#include <gtest/gtest.h>

#include <limits>

namespace lumivex {
namespace {

// Fixes kind and text so each test varies only head, page, rect and class, which defaults to a
// finding.
Finding record(std::string head, int page, std::optional<Rect> rect, RecordClass record_class = RecordClass::finding) {
    Finding f;
    f.record_class = record_class;
    f.kind = "covered";
    f.page = page;
    f.head = std::move(head);
    f.text = "tajne";
    f.rect = rect;
    return f;
}

// Three of the six records become marks. The page 0 record and the record with no rect drop out.
// The empty-head record continues the one before it and gets no number of its own. The infinite
// rect still counts. Numbers run 1, 2, 3 in arrival order.
TEST(PictureMarkCollector, NumbersRecordsWithAPlaceInReportOrder) {
    PictureMarkCollector collector;
    const double inf = std::numeric_limits<double>::infinity();
    collector.record(record("INFO: dokument", 0, Rect{0, 0, 1, 1}, RecordClass::notice));  // no page
    collector.record(record("[!] A", 1, Rect{1, 2, 3, 4}));
    collector.record(record("[!] bez mista", 1, std::nullopt));
    collector.record(record("[!] nekonecne", 1, Rect{0, 0, inf, 1}));
    collector.record(record("", 2, Rect{5, 6, 7, 8}));  // continues the head before
    collector.record(record("INFO: B", 3, Rect{0, 0, 1, 1}, RecordClass::notice));

    const auto& marks = collector.marks();
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0].number, 1);
    EXPECT_EQ(marks[0].page, 1);
    EXPECT_EQ(marks[0].head, "[!] A");
    EXPECT_EQ(marks[0].rect, (Rect{1, 2, 3, 4}));
    EXPECT_EQ(marks[0].text, "tajne");
    EXPECT_FALSE(marks[0].notice);
    EXPECT_EQ(marks[1].number, 2);
    EXPECT_EQ(marks[1].head, "[!] nekonecne");
    EXPECT_EQ(marks[2].number, 3);
    EXPECT_TRUE(marks[2].notice);
    EXPECT_EQ(collector.left_out(), 0u);
}

// Five records past MAX_PICTURE_MARKS are only counted in left_out. Exactly the cap is kept, and
// the last kept mark is numbered MAX_PICTURE_MARKS.
TEST(PictureMarkCollector, KeepsTheFirstMarksAndCountsTheRest) {
    PictureMarkCollector collector;
    for (std::size_t i = 0; i < MAX_PICTURE_MARKS + 5; ++i) collector.record(record("[!] A", 1, Rect{1, 2, 3, 4}));
    EXPECT_EQ(collector.marks().size(), MAX_PICTURE_MARKS);
    EXPECT_EQ(collector.marks().back().number, static_cast<int>(MAX_PICTURE_MARKS));
    EXPECT_EQ(collector.left_out(), 5u);
}

}  // namespace
}  // namespace lumivex
