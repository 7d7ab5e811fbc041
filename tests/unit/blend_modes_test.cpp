/*
 * Checks blend_color with one backdrop and source pair per blend mode against expected colours,
 * each case under its own trace name. The expected values follow from the blend formulas: multiply
 * of 0.5 by 0.5 gives 0.25 per channel.
 */
#include "trevalo_pdf/blend_modes.h"

#include <gtest/gtest.h>

namespace lumivex {
namespace {

// Channels run from 0 to 1.
constexpr RgbColor BLACK{0, 0, 0};
constexpr RgbColor WHITE{1, 1, 1};
constexpr RgbColor GREY{0.5, 0.5, 0.5};
constexpr RgbColor RED{1, 0, 0};

TEST(BlendModes, ResultsOfTheBlendFunctions) {
    struct Case {
        const char* name;
        BlendMode mode;
        RgbColor backdrop, source, expected;
    };
    // In the saturation case grey has zero saturation, so red keeps only its luminosity: 0.3 × 1 +
    // 0.59 × 0 + 0.11 × 0 = 0.3 in each channel. Hue over grey stays grey for the same reason.
    const Case cases[] = {
        {"normal shows the source", BlendMode::normal, WHITE, BLACK, BLACK},
        {"multiply darkens", BlendMode::multiply, GREY, GREY, {0.25, 0.25, 0.25}},
        {"multiply by white keeps the backdrop", BlendMode::multiply, RED, WHITE, RED},
        {"screen of black keeps the backdrop", BlendMode::screen, WHITE, BLACK, WHITE},
        {"lighten of black over white", BlendMode::lighten, WHITE, BLACK, WHITE},
        {"darken of white over black", BlendMode::darken, BLACK, WHITE, BLACK},
        {"overlay over white stays white", BlendMode::overlay, WHITE, BLACK, WHITE},
        {"hard light of black", BlendMode::hard_light, WHITE, BLACK, BLACK},
        {"soft light of grey is neutral", BlendMode::soft_light, RED, GREY, RED},
        {"color dodge of black is neutral", BlendMode::color_dodge, GREY, BLACK, GREY},
        {"color burn of white is neutral", BlendMode::color_burn, GREY, WHITE, GREY},
        {"difference of equal colours", BlendMode::difference, GREY, GREY, BLACK},
        {"exclusion of black is neutral", BlendMode::exclusion, RED, BLACK, RED},
        {"color takes the backdrop's luminosity", BlendMode::color, WHITE, BLACK, WHITE},
        {"luminosity takes the source's", BlendMode::luminosity, RED, BLACK, BLACK},
        {"hue over grey keeps the grey", BlendMode::hue, GREY, RED, GREY},
        {"saturation of grey greys the backdrop", BlendMode::saturation, RED, GREY, {0.3, 0.3, 0.3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RgbColor got = blend_color(c.mode, c.backdrop, c.source);
        // The streamed index names the failing channel, and the tolerance absorbs floating-point
        // rounding.
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-9) << i;
    }
}

}  // namespace
}  // namespace lumivex
