/*
 * Tests write_page_pictures, which renders each page that carries a picture mark to page-N.png,
 * outlines the marks, and writes findings.json describing the pages and findings. The cases cover
 * image size and scale, outline colour by class, a grey margin for off-page marks, and trimming of
 * long texts in the index. They also cover how failures are reported through the PicturesOutcome
 * counts and the diagnostics stream: no marks, a missing folder, an unreadable document, a missing
 * page and a spent deadline.
 */
#include "trevalo_pdf/page_pictures.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/pdf_writer.h"
#include "trevalo_pdf/picture_marks.h"

namespace lumivex {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Two 200 x 400 point pages, each with a line of text.
std::string two_pages() {
    test::PdfWriter writer;
    return test::build_document(writer, {{"BT /F1 12 Tf 20 300 Td (Prvni) Tj ET", "", "", "[0 0 200 400]"},
                                         {"BT /F1 12 Tf 20 300 Td (Druha) Tj ET", "", "", "[0 0 200 400]"}});
}

// `notice` selects kind "metadata" and an INFO header instead of kind "covered" and a finding
// header. The index then reports the class as "notice" or "finding".
PictureMark mark(int number, int page, Rect rect, bool notice = false) {
    return PictureMark{number, page, notice ? "metadata" : "covered", notice, rect,
                       notice ? "INFO: Poznamka" : "[!] Nalezen skrytý text (zakrytý objektem):", "tajne"};
}

json read_index(const std::filesystem::path& dir) {
    std::ifstream in(dir / "findings.json");
    return json::parse(in);
}

QColor pixel(const QImage& image, double x, double y) {
    return image.pixelColor(static_cast<int>(x), static_cast<int>(y));
}

// A deadline an hour away, so the time limit never cuts a test short unless it passes its own.
const Clock::time_point LATER = Clock::now() + std::chrono::hours(1);

TEST(PagePictures, PictureOfEachMarkedPageWithNumberedOutlines) {
    test::TempDir dir;
    const auto pdf = dir.write("doc.pdf", two_pages());
    const auto out = dir.path() / "pictures";
    std::filesystem::create_directory(out);
    std::ostringstream diagnostics;
    // Both marks are on page 2: number 1 is a finding and number 2 is a notice. Page 1 has no
    // mark.
    const std::vector<PictureMark> marks{mark(1, 2, Rect{20, 88, 60, 100}), mark(2, 2, Rect{100, 200, 150, 220}, true)};

    const PicturesOutcome outcome = write_page_pictures(pdf.string(), marks, out, LATER, diagnostics);

    EXPECT_EQ(diagnostics.str(), "");
    EXPECT_EQ(outcome.pages_written, 1);
    EXPECT_TRUE(outcome.index_written);
    EXPECT_FALSE(std::filesystem::exists(out / "page-1.png"));  // no finding there
    const QImage picture(QString::fromStdString((out / "page-2.png").string()));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), 500);
    // The 200 x 400 point page at scale 2.5 gives 500 x 1000 pixels.
    EXPECT_EQ(picture.height(), 1000);

    const json index = read_index(out);
    EXPECT_EQ(index["pages"]["2"]["file"], "page-2.png");
    EXPECT_DOUBLE_EQ(index["pages"]["2"]["scale"].get<double>(), 2.5);
    EXPECT_EQ(index["findings"]["1"]["page"], 2);
    EXPECT_EQ(index["findings"]["1"]["kind"], "covered");
    EXPECT_EQ(index["findings"]["1"]["class"], "finding");
    EXPECT_EQ(index["findings"]["1"]["rect"], json::array({20.0, 88.0, 60.0, 100.0}));
    // `place` is the mark's rect times the page scale: {20,88,60,100} × 2.5 = {50,220,150,250}.
    EXPECT_EQ(index["findings"]["1"]["place"], json::array({50.0, 220.0, 150.0, 250.0}));
    EXPECT_EQ(index["findings"]["1"]["text"], "tajne");
    EXPECT_EQ(index["findings"]["2"]["class"], "notice");
    EXPECT_FALSE(index.contains("pages") && index["pages"].contains("1"));

    // Red left of the first box (its outline starts 1 px out), orange left of the second.
    EXPECT_EQ(pixel(picture, 50 - 2, 235), QColor(230, 0, 0));
    // The notice's rect {100,200,150,220} scales to x 250, y 500..550. Pixel 248 lies just left of
    // it at mid-height, in its orange outline.
    EXPECT_EQ(pixel(picture, 250 - 2, 525), QColor(255, 140, 0));
    EXPECT_EQ(pixel(picture, 400, 900), QColor(255, 255, 255));  // the paper
}

TEST(PagePictures, OffPageTextGetsAGreyMargin) {
    test::TempDir dir;
    const auto pdf = dir.write("doc.pdf", two_pages());
    std::ostringstream diagnostics;
    const PicturesOutcome outcome =
        write_page_pictures(pdf.string(), {mark(1, 1, Rect{-80, 100, -40, 112})}, dir.path(), LATER, diagnostics);
    ASSERT_EQ(outcome.pages_written, 1);
    const QImage picture(QString::fromStdString((dir.path() / "page-1.png").string()));
    ASSERT_FALSE(picture.isNull());
    const json index = read_index(dir.path());
    // The mark starts at x -80, so the pictured area is widened left to x -98 while the rest of
    // the page box is kept.
    EXPECT_EQ(index["pages"]["1"]["area"], json::array({-98.0, 0.0, 200.0, 400.0}));
    EXPECT_EQ(pixel(picture, 5, 900), QColor(MARGIN_GREY, MARGIN_GREY, MARGIN_GREY));
    // The grey covers only the added strip left of the page; the right edge is white paper.
    EXPECT_EQ(pixel(picture, picture.width() - 5, 900), QColor(255, 255, 255));
}

TEST(PagePictures, IndexKeepsTheBeginningOfALongTextWhole) {
    test::TempDir dir;
    const auto pdf = dir.write("doc.pdf", two_pages());
    std::ostringstream diagnostics;
    PictureMark long_text = mark(1, 1, Rect{20, 88, 60, 100});
    long_text.text = "a";
    for (int i = 0; i < 200; ++i) long_text.text += "\u010d";  // "č", two bytes each
    write_page_pictures(pdf.string(), {long_text}, dir.path(), LATER, diagnostics);
    const std::string kept = read_index(dir.path())["findings"]["1"]["text"];
    // 1 + 99 letters fit in 200 bytes; the 100th would be cut.
    EXPECT_EQ(kept, long_text.text.substr(0, 199) + "\u2026");
}

TEST(PagePictures, NoMarksWriteNothing) {
    test::TempDir dir;
    std::ostringstream diagnostics;
    // With no marks the document path is never needed, and neither pictures nor an index are
    // written.
    const PicturesOutcome outcome = write_page_pictures("/nonexistent.pdf", {}, dir.path(), LATER, diagnostics);
    EXPECT_FALSE(outcome.index_written);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(PagePictures, MissingFolderLosesOnlyThePictures) {
    test::TempDir dir;
    const auto pdf = dir.write("doc.pdf", two_pages());
    std::ostringstream diagnostics;
    const PicturesOutcome outcome = write_page_pictures(pdf.string(), {mark(1, 1, Rect{20, 88, 60, 100})},
                                                        dir.path() / "missing", LATER, diagnostics);
    // Writing into a missing folder fails for both the picture and the index, and the call does
    // not create that folder.
    EXPECT_EQ(outcome.pages_written, 0);
    EXPECT_EQ(outcome.pages_failed, 1);
    EXPECT_FALSE(outcome.index_written);
    EXPECT_NE(diagnostics.str().find("Obrázek strany 1 nelze vytvořit: "), std::string::npos) << diagnostics.str();
    EXPECT_NE(diagnostics.str().find("Seznam nálezů k obrázkům nelze uložit: "), std::string::npos);
}

TEST(PagePictures, UnopenableDocumentStillGetsAnIndex) {
    test::TempDir dir;
    const auto pdf = dir.write("broken.pdf", "not a pdf at all");
    std::ostringstream diagnostics;
    const PicturesOutcome outcome =
        write_page_pictures(pdf.string(), {mark(1, 1, Rect{20, 88, 60, 100})}, dir.path(), LATER, diagnostics);
    EXPECT_EQ(outcome.pages_failed, 1);
    // The index is still written even though no page could be rendered.
    EXPECT_TRUE(outcome.index_written);
    // Whether MuPDF refuses the file or finds no page in it, the line names it.
    EXPECT_EQ(diagnostics.str().rfind("Obrázk", 0), 0u) << diagnostics.str();
    EXPECT_NE(diagnostics.str().find(" nelze vytvořit: "), std::string::npos) << diagnostics.str();
    const json index = read_index(dir.path());
    EXPECT_TRUE(index["pages"].empty());
    // With no picture of the page there is no pixel place for the finding.
    EXPECT_FALSE(index["findings"]["1"].contains("place"));
}

TEST(PagePictures, PageThatCannotBeLoadedIsLeftOut) {
    test::TempDir dir;
    const auto pdf = dir.write("doc.pdf", two_pages());
    std::ostringstream diagnostics;
    const PicturesOutcome outcome = write_page_pictures(
        pdf.string(), {mark(1, 1, Rect{20, 88, 60, 100}), mark(2, 9, Rect{1, 1, 2, 2})}, dir.path(), LATER, diagnostics);
    EXPECT_EQ(outcome.pages_written, 1);
    EXPECT_EQ(outcome.pages_failed, 1);
    // The failing page 9 starts the diagnostics, while page 1 is still written and the index keeps
    // both findings.
    EXPECT_EQ(diagnostics.str().rfind("Obrázek strany 9 nelze vytvořit: ", 0), 0u) << diagnostics.str();
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "page-1.png"));
    EXPECT_EQ(read_index(dir.path())["findings"].size(), 2u);
}

TEST(PagePictures, NoPageIsStartedAfterTheDeadline) {
    test::TempDir dir;
    const auto pdf = dir.write("doc.pdf", two_pages());
    std::ostringstream diagnostics;
    const PicturesOutcome outcome = write_page_pictures(pdf.string(), {mark(1, 1, Rect{20, 88, 60, 100})},
                                                        dir.path(), Clock::now(), diagnostics);
    EXPECT_EQ(outcome.pages_written, 0);
    EXPECT_EQ(outcome.pages_skipped, 1);
    EXPECT_EQ(diagnostics.str(), "Obrázky stran: časový limit vyčerpán, 1 stran(y) zůstává bez obrázku.\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "page-1.png"));
    // Skipping pages for time still leaves the index written.
    EXPECT_TRUE(outcome.index_written);
}

}  // namespace
}  // namespace lumivex
