/*
 * Renders one box of a page's display list into a small RGB pixmap cleared to white, with text
 * drawing switched off, and returns the median of each channel scaled to 0..1. The scale keeps the
 * longer side of the box at about SAMPLE_PIXELS pixels and never enlarges. Any PdfError while
 * allocating or rendering yields no colour.
 */
#include "trevalo_pdf/mupdf/background_sampler.h"

#include <algorithm>
#include <vector>

#include "trevalo_pdf/errors.h"
#include "trevalo_pdf/mupdf/guard.h"

namespace lumivex::mu {

namespace {

// Side of the rendered box in pixels at most, and the finest scale used.
constexpr float SAMPLE_PIXELS = 24;
constexpr float MAX_SAMPLE_SCALE = 1;

}  // namespace

std::optional<RgbColor> ListBackgroundSampler::sample(const Rect& box) {
    if (!box.is_finite() || box.area() <= 0) return std::nullopt;
    const float side = static_cast<float>(std::max(box.width(), box.height()));
    // A box 240 wide gives scale 0.1 and about 24 pixels; a box 10 wide gives 2.4, capped at 1, so
    // 10 pixels.
    const float scale = std::min(MAX_SAMPLE_SCALE, SAMPLE_PIXELS / side);
    const fz_matrix ctm = fz_scale(scale, scale);
    const fz_rect area = fz_transform_rect(
        fz_make_rect(static_cast<float>(box.x0), static_cast<float>(box.y0), static_cast<float>(box.x1),
                     static_cast<float>(box.y1)),
        ctm);
    fz_irect pixels = fz_round_rect(area);
    // A box that rounds to nothing still gets a one-pixel pixmap, so the median below always has a
    // sample.
    if (pixels.x1 <= pixels.x0) pixels.x1 = pixels.x0 + 1;
    if (pixels.y1 <= pixels.y0) pixels.y1 = pixels.y0 + 1;

    fz_context* ctx = ctx_;
    fz_display_list* list = list_;
    OwnedPixmap pixmap;
    try {
        pixmap = OwnedPixmap(ctx, guarded_call(ctx, [&] {
                                 return fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), pixels, nullptr, 0);
                             }));
        fz_pixmap* pix = pixmap.get();
        // Clearing to 255 makes every spot where nothing is drawn read as white.
        guarded_call(ctx, [&] { fz_clear_pixmap_with_value(ctx, pix, 255); });
        const OwnedDevice dev(ctx, guarded_call(ctx, [&] { return fz_new_draw_device(ctx, fz_identity, pix); }));
        // The page without its text: what the text stands on.
        dev.get()->fill_text = nullptr;
        dev.get()->stroke_text = nullptr;
        fz_device* d = dev.get();
        guarded_call(ctx, [&] {
            // Passing `area` as the scissor limits drawing to the sampled box.
            fz_run_display_list(ctx, list, d, ctm, area, nullptr);
            fz_close_device(ctx, d);
        });
    } catch (const PdfError&) {
        return std::nullopt;
    }

    fz_pixmap* pix = pixmap.get();
    const int w = fz_pixmap_width(ctx, pix);
    const int h = fz_pixmap_height(ctx, pix);
    const std::ptrdiff_t stride = fz_pixmap_stride(ctx, pix);
    const unsigned char* samples = fz_pixmap_samples(ctx, pix);
    RgbColor result{};
    std::vector<unsigned char> channel(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int c = 0; c < 3; ++c) {
        std::size_t n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) channel[n++] = samples[y * stride + x * 3 + c];
        // For an even count this takes the upper middle value: with 4 pixels, the third smallest.
        std::nth_element(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(n / 2), channel.end());
        result[static_cast<std::size_t>(c)] = channel[n / 2] / 255.0;
    }
    return result;
}

}  // namespace lumivex::mu
