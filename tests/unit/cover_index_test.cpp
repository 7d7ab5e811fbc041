/*
 * Checks CoverIndex::first_covering against scan_in_order, a plain loop that returns the first
 * rectangle in input order for which covers holds. Seeded random rectangles on a coarse lattice
 * supply shared edges, equal boxes and empty boxes. Further tests add infinite, NaN, huge and
 * subnormal coordinates, where the index must still agree with the loop.
 */
#include "trevalo_pdf/cover_index.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace lumivex {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Reference answer: the lowest index that covers the span, or nullopt.
std::optional<std::size_t> scan_in_order(const std::vector<Rect>& rects, const Rect& span, double share) {
    for (std::size_t i = 0; i < rects.size(); ++i) {
        if (covers(rects[i], span, share)) return i;
    }
    return std::nullopt;
}

// The span's area is 100: an 8 by 10 overlap is exactly 80 and passes at 0.8, while 7.9 by 10
// gives 79 and fails. The overlap must have positive area even at share 0, and a span without area
// is never covered.
TEST(Covers, IsIntersectionWithAShareOfTheSpan) {
    const Rect span{10, 10, 20, 20};
    EXPECT_TRUE(covers(Rect{10, 10, 18, 20}, span, 0.8));    // exactly 80 %
    EXPECT_FALSE(covers(Rect{10, 10, 17.9, 20}, span, 0.8));  // 79 %
    EXPECT_FALSE(covers(Rect{20, 10, 30, 20}, span, 0.0));   // touching only
    EXPECT_FALSE(covers(Rect{0, 0, 50, 50}, Rect{15, 15, 15, 18}, 0.0));  // span without area
}

// Rectangles on a coarse lattice, so that shared edges, equal rectangles,
// exact shares and zero-height rules are frequent; plus a few page-wide ones.
std::vector<Rect> lattice_rects(std::mt19937& rng, std::size_t n) {
    // One rectangle in 20 spans the whole lattice, one is a rule of zero height and one has x1 <
    // x0; the rest are boxes whose sides may be zero.
    std::uniform_int_distribution<int> pos(-5, 60), len(0, 12), kind(0, 19);
    std::vector<Rect> rects;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = pos(rng), y = pos(rng);
        switch (kind(rng)) {
        case 0: rects.push_back(Rect{-10, -10, 80, 80}); break;          // a background
        case 1: rects.push_back(Rect{x, y, x + len(rng) * 3, y}); break;  // a rule
        case 2: rects.push_back(Rect{x, y, x - 3, y + 4}); break;         // inverted, empty
        default: rects.push_back(Rect{x, y, x + len(rng), y + len(rng)}); break;
        }
    }
    return rects;
}

TEST(CoverIndex, AgreesWithTheScanInOrder) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pos(-8, 64), len(0, 10);
    // Sizes run from empty to 3000, each queried with 2000 spans at three shares; ASSERT stops at
    // the first mismatch and prints the span.
    for (std::size_t count : {0, 1, 5, 31, 32, 40, 300, 3000}) {
        SCOPED_TRACE(testing::Message() << count << " rectangles");
        const std::vector<Rect> rects = lattice_rects(rng, count);
        const CoverIndex index(rects);
        for (int q = 0; q < 2000; ++q) {
            const double x = pos(rng), y = pos(rng);
            const Rect span{x, y, x + len(rng), y + len(rng)};
            for (double share : {0.8, 0.0, 1.0}) {
                ASSERT_EQ(index.first_covering(span, share), scan_in_order(rects, span, share))
                    << "span " << span.x0 << "," << span.y0 << "," << span.x1 << "," << span.y1 << " share "
                    << share;
            }
        }
    }
}

TEST(CoverIndex, OddSpansAndExtents) {
    std::mt19937 rng(11);
    std::vector<Rect> rects = lattice_rects(rng, 200);
    // Its width, 1e308 minus -1e308, overflows to infinity.
    rects.push_back(Rect{-1e308, -1e308, 1e308, 1e308});  // extent overflows to infinity
    const CoverIndex index(rects);
    const Rect spans[] = {
        {-INF, 0, INF, 10}, {0, 0, INF, INF}, {NaN, 0, 10, 10}, {1e300, 1e300, 2e300, 2e300},
        {-2e300, -2e300, -1e300, -1e300}, {5, 5, 5, 5},
    };
    for (const Rect& span : spans) {
        SCOPED_TRACE(testing::Message() << span.x0 << "," << span.y0 << "," << span.x1 << "," << span.y1);
        EXPECT_EQ(index.first_covering(span, 0.8), scan_in_order(rects, span, 0.8));
        EXPECT_EQ(index.first_covering(span, 0.0), scan_in_order(rects, span, 0.0));
    }
}

TEST(CoverIndex, TinyExtentStillFindsTheFirst) {
    std::vector<Rect> rects;
    // A subnormal width: the grid's scale would be infinite.
    for (int i = 0; i < 40; ++i) rects.push_back(Rect{0, i * 1.0, 1e-310, i + 1e10});
    const CoverIndex index(rects);
    const Rect span{0, 5, 1e-310, 6};
    // Makes sure the scan finds a cover, so the check below cannot pass on two empty answers.
    ASSERT_TRUE(scan_in_order(rects, span, 0.8).has_value());
    EXPECT_EQ(index.first_covering(span, 0.8), scan_in_order(rects, span, 0.8));
}

}  // namespace
}  // namespace lumivex
