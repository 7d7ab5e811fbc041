/*
 * Checks both number formatters against fixed expectations. format_shortest must give the shortest
 * text that reads back as the same double, keep a trailing .0 on whole values, and switch to
 * exponent form at the extremes. format_fixed2 must give exactly two decimals.
 */
#include "trevalo_pdf/number_format.h"

#include <gtest/gtest.h>

namespace lumivex {
namespace {

TEST(NumberFormat, ShortestRoundTripForm) {
    // The cases pin the switch points. 0.0001 stays fixed but 1e-05 turns into an exponent. A
    // 16-digit whole value stays fixed, while 1e16 becomes "1e+16".
    const struct { double value; const char* text; } cases[] = {
        {0.05, "0.05"}, {0.0, "0.0"}, {1e-05, "1e-05"}, {0.0001, "0.0001"}, {0.1, "0.1"},
        {1.0, "1.0"}, {12.5, "12.5"}, {0.00012, "0.00012"}, {1.5e-07, "1.5e-07"},
        {1e16, "1e+16"}, {1234567890123456.0, "1234567890123456.0"}, {0.3, "0.3"},
        {2.0 / 3.0, "0.6666666666666666"}, {-0.5, "-0.5"},
    };
    for (const auto& c : cases) {
        // The expected text labels any failure, so a failing case names itself.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format_shortest(c.value), c.text);
    }
}

TEST(NumberFormat, FixedTwoDecimals) {
    EXPECT_EQ(format_fixed2(0.5), "0.50");
    EXPECT_EQ(format_fixed2(0.99), "0.99");
    EXPECT_EQ(format_fixed2(9.0), "9.00");
    EXPECT_EQ(format_fixed2(0.0), "0.00");
}

}  // namespace
}  // namespace lumivex
