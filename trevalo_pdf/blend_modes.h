#pragma once
// What a colour painted with a blend mode leaves on the page: the result of
// the PDF blend functions for one source colour over one backdrop colour,
// in RGB. Text painted with such a mode can vanish into what lies under it
// (black text in Screen or Lighten mode over white shows white).

#include <array>
#include <cstdint>

namespace lumivex {

/// A colour as RGB components 0..1.
using RgbColor = std::array<double, 3>;

/// The PDF blend modes, in MuPDF's order.
enum class BlendMode : std::uint8_t {
    normal,
    multiply,
    screen,
    overlay,
    darken,
    lighten,
    color_dodge,
    color_burn,
    hard_light,
    soft_light,
    difference,
    exclusion,
    hue,
    saturation,
    color,
    luminosity,
};

/// The colour `source` painted opaquely over `backdrop` leaves.
RgbColor blend_color(BlendMode mode, const RgbColor& backdrop, const RgbColor& source);

}  // namespace lumivex
