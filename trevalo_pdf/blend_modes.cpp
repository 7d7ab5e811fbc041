/*
 * Computes, for each PDF blend mode, the colour an opaque source leaves over a backdrop.
 * blend_color handles normal and the four non-separable modes through lum, sat, set_sat and
 * set_lum; every other mode goes channel by channel through separable, with each result clamped to
 * 0..1.
 */
#include "trevalo_pdf/blend_modes.h"

#include <algorithm>
#include <cmath>

namespace lumivex {

namespace {

double multiply(double b, double s) { return b * s; }
double screen(double b, double s) { return b + s - b * s; }

// Overlay reuses this with its arguments swapped, so it splits on the backdrop instead of the
// source.
double hard_light(double b, double s) { return s <= 0.5 ? multiply(b, 2 * s) : screen(b, 2 * s - 1); }

double soft_light(double b, double s) {
    if (s <= 0.5) return b - (1 - 2 * s) * b * (1 - b);
    // For example b=0.5, s=1: d=sqrt(0.5)≈0.707 and the result is 0.5+1·(0.707−0.5)≈0.707.
    const double d = b <= 0.25 ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
    return b + (2 * s - 1) * (d - b);
}

double separable(BlendMode mode, double b, double s) {
    switch (mode) {
    case BlendMode::multiply: return multiply(b, s);
    case BlendMode::screen: return screen(b, s);
    case BlendMode::overlay: return hard_light(s, b);
    case BlendMode::darken: return std::min(b, s);
    case BlendMode::lighten: return std::max(b, s);
    case BlendMode::color_dodge:
        // A black backdrop stays black even when s=1; s=1 otherwise gives 1 and avoids dividing by
        // zero. For b=0.5, s=0.5: min(1, 0.5/0.5)=1.
        if (b <= 0) return 0;
        return s >= 1 ? 1 : std::min(1.0, b / (1 - s));
    case BlendMode::color_burn:
        // Mirrors color dodge: white stays white, and s=0 gives 0 without dividing by zero.
        if (b >= 1) return 1;
        return s <= 0 ? 0 : 1 - std::min(1.0, (1 - b) / s);
    case BlendMode::hard_light: return hard_light(b, s);
    case BlendMode::soft_light: return soft_light(b, s);
    case BlendMode::difference: return std::abs(b - s);
    case BlendMode::exclusion: return b + s - 2 * b * s;
    default: return s;
    }
}

// The non-separable modes work on luminosity and saturation as the PDF
// reference defines them.
double lum(const RgbColor& c) { return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]; }

RgbColor clip_color(RgbColor c) {
    const double l = lum(c);
    const double n = std::min({c[0], c[1], c[2]});
    const double x = std::max({c[0], c[1], c[2]});
    for (double& v : c) {
        // Pulls channels toward the luminosity so the colour falls back into 0..1 while keeping
        // its luminosity; the inequality guards prevent dividing by zero.
        if (n < 0 && l - n != 0) v = l + (v - l) * l / (l - n);
        if (x > 1 && x - l != 0) v = l + (v - l) * (1 - l) / (x - l);
    }
    return c;
}

RgbColor set_lum(RgbColor c, double l) {
    const double d = l - lum(c);
    for (double& v : c) v += d;
    return clip_color(c);
}

double sat(const RgbColor& c) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }

RgbColor set_sat(const RgbColor& c, double s) {
    const double lo = std::min({c[0], c[1], c[2]});
    const double hi = std::max({c[0], c[1], c[2]});
    RgbColor out{};
    for (std::size_t i = 0; i < 3; ++i) {
        // A grey colour gives all zeros. Otherwise channels equal to the maximum get s; for
        // example (0.2, 0.5, 0.8) with s=0.3 gives (0, 0.15, 0.3).
        if (hi <= lo) {
            out[i] = 0;
        } else if (c[i] == hi) {
            out[i] = s;
        } else if (c[i] == lo) {
            out[i] = 0;
        } else {
            out[i] = (c[i] - lo) * s / (hi - lo);
        }
    }
    return out;
}

}  // namespace

RgbColor blend_color(BlendMode mode, const RgbColor& backdrop, const RgbColor& source) {
    switch (mode) {
    case BlendMode::normal: return source;
    case BlendMode::hue: return set_lum(set_sat(source, sat(backdrop)), lum(backdrop));
    case BlendMode::saturation: return set_lum(set_sat(backdrop, sat(source)), lum(backdrop));
    case BlendMode::color: return set_lum(source, lum(backdrop));
    case BlendMode::luminosity: return set_lum(backdrop, lum(source));
    default: break;
    }
    RgbColor out{};
    for (std::size_t i = 0; i < 3; ++i) out[i] = std::clamp(separable(mode, backdrop[i], source[i]), 0.0, 1.0);
    return out;
}

}  // namespace lumivex
