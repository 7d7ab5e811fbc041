#include "trevalo_pdf/picture_marks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace lumivex {
namespace {

const Rect LETTER{0, 0, 612, 792};

TEST(PictureFrame, PageWithoutOffPageMarksFitsTheLongSide) {
    const PictureFrame frame = picture_frame(LETTER, {Rect{100, 100, 200, 120}});
    EXPECT_EQ(frame.area, LETTER);
    EXPECT_DOUBLE_EQ(frame.scale, 1000.0 / 792);
    EXPECT_EQ(frame.width, 773);
    EXPECT_EQ(frame.height, 1000);
}

TEST(PictureFrame, LandscapePageFitsItsWidth) {
    const PictureFrame frame = picture_frame(Rect{0, 0, 842, 595}, {});
    EXPECT_EQ(frame.width, 1000);
    EXPECT_EQ(frame.height, 707);
}

TEST(PictureFrame, TextOffThePageGetsAMarginOnItsSideOnly) {
    const PictureFrame frame = picture_frame(LETTER, {Rect{-150, 300, -100, 312}});
    EXPECT_DOUBLE_EQ(frame.area.x0, -150 - 18);
    EXPECT_DOUBLE_EQ(frame.area.y0, 0);
    EXPECT_DOUBLE_EQ(frame.area.x1, 612);
    EXPECT_DOUBLE_EQ(frame.area.y1, 792);
    // The mark lies inside the picture, left of the page.
    const Rect place = mark_place(frame, Rect{-150, 300, -100, 312});
    EXPECT_GE(place.x0, 0);
    EXPECT_LT(place.x1, frame.to_pixels(LETTER).x0);
}

TEST(PictureFrame, FarAwayTextIsMarkedAtTheNearestEdge) {
    const Rect far{10000, 400, 10100, 412};
    const PictureFrame frame = picture_frame(LETTER, {far});
    EXPECT_DOUBLE_EQ(frame.area.x1, 612 + 396);  // half the longer side at most
    EXPECT_EQ(frame.width, 1000);                // now the long side
    const Rect place = mark_place(frame, far);
    EXPECT_DOUBLE_EQ(place.x1, frame.width);
    EXPECT_DOUBLE_EQ(place.x0, frame.width - 6);
    EXPECT_NEAR(place.y0, 400 * frame.scale, 1);
}

TEST(PictureFrame, MarksThatAreNotFiniteAreIgnored) {
    const double inf = std::numeric_limits<double>::infinity();
    const PictureFrame frame = picture_frame(LETTER, {Rect{-inf, 0, 10, 10}, Rect{std::nan(""), 0, 1, 1}});
    EXPECT_EQ(frame.area, LETTER);
}

TEST(PictureFrame, EmptyPageBoxStillGivesAPicture) {
    const PictureFrame frame = picture_frame(Rect{0, 0, 0, 0}, {});
    EXPECT_EQ(frame.width, 1);
    EXPECT_EQ(frame.height, 1);
}

TEST(PictureFrame, TinyMarkIsGrownToBeSeen) {
    const PictureFrame frame = picture_frame(LETTER, {});
    const Rect place = mark_place(frame, Rect{300, 300, 300.1, 300.1});
    EXPECT_DOUBLE_EQ(place.x1 - place.x0, 6);
    EXPECT_DOUBLE_EQ(place.y1 - place.y0, 6);
}

// A white picture of `w` x `h` pixels.
struct Canvas {
    Canvas(int w, int h) : bytes(static_cast<std::size_t>(w * h * 3), 255), view{bytes.data(), w, h, w * 3, 3} {}
    std::vector<unsigned char> bytes;
    PixelView view;
};

const Rgb WHITE{255, 255, 255};

TEST(DrawMark, OutlinesOutsideTheRectangleAndLeavesItsInside) {
    Canvas c(200, 200);
    draw_mark(c.view, Rect{50, 80, 150, 100}, 7, MARK_FINDING);
    // The stroke: 1 px gap, then 3 px.
    EXPECT_EQ(c.view.at(49, 90), WHITE);
    EXPECT_EQ(c.view.at(48, 90), MARK_FINDING);
    EXPECT_EQ(c.view.at(46, 90), MARK_FINDING);
    EXPECT_EQ(c.view.at(45, 98), WHITE);  // below the number label
    EXPECT_EQ(c.view.at(151, 90), MARK_FINDING);
    EXPECT_EQ(c.view.at(100, 101), MARK_FINDING);
    EXPECT_EQ(c.view.at(100, 79), WHITE);
    EXPECT_EQ(c.view.at(100, 78), MARK_FINDING);
    for (int y = 80; y < 100; ++y)
        for (int x = 50; x < 150; ++x) ASSERT_EQ(c.view.at(x, y), WHITE) << x << "," << y;
}

TEST(DrawMark, NumberLabelSitsLeftOfTheBox) {
    Canvas c(200, 200);
    draw_mark(c.view, Rect{50, 80, 150, 100}, 7, MARK_NOTICE);
    // The label is 14 x 18 px and ends where the outline begins (x 46), its
    // top level with the outline's (y 76).
    EXPECT_EQ(c.view.at(32, 77), MARK_NOTICE);
    EXPECT_EQ(c.view.at(31, 77), WHITE);
    EXPECT_EQ(c.view.at(45, 93), MARK_NOTICE);
    EXPECT_EQ(c.view.at(45, 94), WHITE);
    // "7": its top row is white across the glyph (from x 32 + 2, y 76 + 2).
    EXPECT_EQ(c.view.at(34, 78), WHITE);
    EXPECT_EQ(c.view.at(42, 78), WHITE);
    EXPECT_EQ(c.view.at(34, 80), MARK_NOTICE);  // second row: only the right end
}

TEST(DrawMark, NumberGoesAboveAtTheLeftEdge) {
    Canvas c(200, 200);
    draw_mark(c.view, Rect{5, 80, 150, 100}, 7, MARK_FINDING);
    // The outline begins at x 1: the label stands on it, from y 58 to 75.
    EXPECT_EQ(c.view.at(2, 58), MARK_FINDING);
    EXPECT_EQ(c.view.at(2, 57), WHITE);
    EXPECT_EQ(c.view.at(3, 60), WHITE);  // the digit's top row
}

TEST(DrawMark, NumberGoesBelowAtTheTopEdgeAndStaysInside) {
    // "123" needs a label 38 px wide; the picture is 30 px wide.
    Canvas c(30, 40);
    draw_mark(c.view, Rect{0, 0, 10, 10}, 123, MARK_FINDING);
    EXPECT_EQ(c.view.at(0, 15), MARK_FINDING);   // label below the box (from y 14)
    EXPECT_EQ(c.view.at(29, 15), MARK_FINDING);  // cut at the right edge, nothing written beyond
    EXPECT_EQ(c.view.at(29, 33), WHITE);
}

}  // namespace
}  // namespace lumivex
