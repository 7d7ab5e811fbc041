/*
 * Loads a page's display list through guarded_call and replays a list into a device, turning
 * MuPDF's errors and any C++ exception kept by the device's callbacks into thrown exceptions.
 */
#include "trevalo_pdf/mupdf/display_list.h"

namespace lumivex::mu {

Rect to_rect(const fz_rect& r) { return Rect{r.x0, r.y0, r.x1, r.y1}; }

DisplayList load_display_list(fz_context* ctx, fz_page* page) {
    return DisplayList(ctx, guarded_call(ctx, [&] { return fz_new_display_list_from_page(ctx, page); }));
}

void replay(fz_context* ctx, fz_display_list* list, fz_device* dev, const std::exception_ptr& failure) {
    fz_try(ctx) {
        // An infinite scissor: nothing of the list is culled, off-page content included.
        fz_run_display_list(ctx, list, dev, fz_identity, fz_infinite_rect, nullptr);
        // Closing the device inside fz_try reports a failure while flushing it the same way as one
        // during the replay.
        fz_close_device(ctx, dev);
    }
    fz_catch(ctx) {
        if (failure) std::rethrow_exception(failure);
        throw_caught(ctx);
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace lumivex::mu
