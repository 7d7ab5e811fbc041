#pragma once
// The colour under a box of a page, found by rendering that box alone.

#include <optional>

#include "trevalo_pdf/mupdf/mupdf.h"
#include "trevalo_pdf/visibility_checks.h"

namespace lumivex::mu {

/// Finds the colour under a box by rendering that box of the page, without
/// its text, at a low resolution and taking the median of each channel.
/// A box whose rendering fails gives nothing.
class ListBackgroundSampler : public BackgroundSampler {
public:
    ListBackgroundSampler(fz_context* ctx, fz_display_list* list) : ctx_(ctx), list_(list) {}
    std::optional<RgbColor> sample(const Rect& box) override;

private:
    fz_context* ctx_;
    fz_display_list* list_;
};

}  // namespace lumivex::mu
