#include "trevalo_gui/lanczos.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>

namespace lumivex::gui {

namespace {

constexpr double LOBES = 3.0;

/// For each output position along one axis: the first input index and the
/// normalised weights of the input pixels from there on.
struct AxisFilter {
    int taps = 0;                 // room for weights per output position
    std::vector<int> first;       // first input index per output position
    std::vector<int> count;       // weights in use per output position
    std::vector<double> weights;  // [output position * taps + tap]
};

AxisFilter make_axis_filter(int in_size, int out_size) {
    const double scale = static_cast<double>(in_size) / out_size;
    const double widen = std::max(scale, 1.0);
    const double support = LOBES * widen;

    AxisFilter filter;
    filter.taps = static_cast<int>(std::ceil(2.0 * support)) + 1;
    filter.first.resize(static_cast<std::size_t>(out_size));
    filter.count.resize(static_cast<std::size_t>(out_size));
    filter.weights.assign(static_cast<std::size_t>(out_size) * filter.taps, 0.0);

    for (int i = 0; i < out_size; ++i) {
        const double centre = (i + 0.5) * scale;
        // Input pixel k (centre k + 0.5) contributes when |k + 0.5 - centre| < support.
        const int lo = std::max(0, static_cast<int>(std::floor(centre - support - 0.5)) + 1);
        const int hi = std::min(in_size, static_cast<int>(std::ceil(centre + support - 0.5)));
        const int count = std::clamp(hi - lo, 1, filter.taps);
        double* w = &filter.weights[static_cast<std::size_t>(i) * filter.taps];
        double sum = 0.0;
        for (int t = 0; t < count; ++t) {
            w[t] = lanczos3((lo + t + 0.5 - centre) / widen);
            sum += w[t];
        }
        // The nearest input pixel lies within half a pixel of the centre, where
        // the kernel is well above zero, so the sum cannot vanish.
        for (int t = 0; t < count; ++t) w[t] /= sum;
        filter.first[static_cast<std::size_t>(i)] = lo;
        filter.count[static_cast<std::size_t>(i)] = count;
    }
    return filter;
}

struct Pixel {
    double a = 0, r = 0, g = 0, b = 0;

    void add(QRgb p, double w) {
        a += w * qAlpha(p);
        r += w * qRed(p);
        g += w * qGreen(p);
        b += w * qBlue(p);
    }

    /// Rounded, clamped to 0..255, colour no larger than alpha (a valid
    /// premultiplied pixel).
    QRgb pack() const {
        const auto channel = [](double v, int max) {
            return std::clamp(static_cast<int>(std::lround(v)), 0, max);
        };
        const int alpha = channel(a, 255);
        return qRgba(channel(r, alpha), channel(g, alpha), channel(b, alpha), alpha);
    }
};

void resample_rows(const QImage& src, QImage& dst, const AxisFilter& filter) {
    for (int y = 0; y < src.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(dst.scanLine(y));
        for (int x = 0; x < dst.width(); ++x) {
            const int first = filter.first[static_cast<std::size_t>(x)];
            const double* w = &filter.weights[static_cast<std::size_t>(x) * filter.taps];
            const int count = filter.count[static_cast<std::size_t>(x)];
            Pixel acc;
            for (int t = 0; t < count; ++t) acc.add(in[first + t], w[t]);
            out[x] = acc.pack();
        }
    }
}

void resample_columns(const QImage& src, QImage& dst, const AxisFilter& filter) {
    std::vector<Pixel> acc(static_cast<std::size_t>(dst.width()));
    for (int y = 0; y < dst.height(); ++y) {
        std::fill(acc.begin(), acc.end(), Pixel{});
        const int first = filter.first[static_cast<std::size_t>(y)];
        const double* w = &filter.weights[static_cast<std::size_t>(y) * filter.taps];
        const int count = filter.count[static_cast<std::size_t>(y)];
        for (int t = 0; t < count; ++t) {
            const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(first + t));
            for (int x = 0; x < dst.width(); ++x) acc[static_cast<std::size_t>(x)].add(in[x], w[t]);
        }
        auto* out = reinterpret_cast<QRgb*>(dst.scanLine(y));
        for (int x = 0; x < dst.width(); ++x) out[x] = acc[static_cast<std::size_t>(x)].pack();
    }
}

}  // namespace

double lanczos3(double x) {
    x = std::abs(x);
    if (x >= LOBES) return 0.0;
    if (x < 1e-12) return 1.0;
    const double px = std::numbers::pi * x;
    return LOBES * std::sin(px) * std::sin(px / LOBES) / (px * px);
}

QImage lanczos3_resize(const QImage& image, int width, int height) {
    if (image.isNull() || width <= 0 || height <= 0) return {};
    try {
        const QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (src.isNull()) return {};
        // Rows first: the intermediate picture has the new width and the old height.
        QImage wide(width, src.height(), QImage::Format_ARGB32_Premultiplied);
        QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
        if (wide.isNull() || out.isNull()) return {};
        resample_rows(src, wide, make_axis_filter(src.width(), width));
        resample_columns(wide, out, make_axis_filter(src.height(), height));
        return out;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace lumivex::gui
