#pragma once
// Lanczos-3 picture resampling (Qt's own scaling is only bilinear or box).

#include <QImage>

namespace lumivex::gui {

/// The Lanczos-3 kernel: sinc(x) * sinc(x / 3) for |x| < 3, 0 elsewhere,
/// with sinc(x) = sin(pi x) / (pi x) and sinc(0) = 1.
double lanczos3(double x);

/// Resamples `image` to `width` x `height` pixels with a separable Lanczos-3
/// filter, one axis after the other. Pixel centres map linearly
/// (output centre i + 0.5 sits at (i + 0.5) * in / out in the input); when an
/// axis shrinks, the kernel is widened by the shrink factor so that every
/// input pixel contributes. Taps that fall outside the picture are left out
/// and the remaining weights renormalised. Works on premultiplied ARGB32, so
/// transparent pixels do not bleed colour; every result is clamped to 0..255
/// and colour to alpha. Returns a picture in Format_ARGB32_Premultiplied, or
/// a null picture when `image` is null, a size is not positive, or memory
/// runs out.
QImage lanczos3_resize(const QImage& image, int width, int height);

}  // namespace lumivex::gui
