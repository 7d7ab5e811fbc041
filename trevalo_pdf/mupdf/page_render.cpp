/*
 * Renders a page into an RGB pixmap owned by Pixmap and writes it out as PNG. Each MuPDF step runs
 * inside fz_try, so its error reaches the caller through throw_caught, and whatever was created
 * before the failure is dropped first. silence_warnings installs a callback that discards every
 * later warning.
 */
#include "trevalo_pdf/mupdf/page_render.h"

#include "trevalo_pdf/mupdf/error.h"

namespace lumivex::mu {

namespace {
void drop_warning(void*, const char*) noexcept {}
}  // namespace

void silence_warnings(fz_context* ctx) { fz_set_warning_callback(ctx, drop_warning, nullptr); }

Pixmap::~Pixmap() { fz_drop_pixmap(ctx_, pix_); }

// These accessors only read the pixmap's fields; they cannot throw.
int Pixmap::width() const { return fz_pixmap_width(ctx_, pix_); }
int Pixmap::height() const { return fz_pixmap_height(ctx_, pix_); }
int Pixmap::stride() const { return fz_pixmap_stride(ctx_, pix_); }
int Pixmap::components() const { return fz_pixmap_components(ctx_, pix_); }
unsigned char* Pixmap::samples() const { return fz_pixmap_samples(ctx_, pix_); }

Pixmap render_page(fz_context* ctx, fz_page* page, const RenderRequest& request) {
    // Page point p lands on pixel (p - area origin) * scale.
    const fz_matrix ctm =
        fz_concat(fz_translate(-request.area.x0, -request.area.y0), fz_scale(request.scale, request.scale));
    // For example, with an area origin of (100, 50) and a scale of 2, paper point (110, 60) lands
    // on pixel (20, 20). The edges are then rounded to whole pixels.
    const fz_irect paper = fz_round_rect(fz_transform_rect(request.paper, ctm));
    fz_pixmap* pix = nullptr;
    fz_device* dev = nullptr;
    fz_var(pix);
    fz_var(dev);
    fz_try(ctx) {
        pix = fz_new_pixmap(ctx, fz_device_rgb(ctx), request.width, request.height, nullptr, 0);
        // The grey fill must come first: the white paper rectangle overwrites it, and the page is
        // drawn over both.
        fz_clear_pixmap_with_value(ctx, pix, request.margin_grey);
        fz_clear_pixmap_rect_with_value(ctx, pix, 255, paper);
        dev = fz_new_draw_device(ctx, fz_identity, pix);
        fz_run_page(ctx, page, dev, ctm, nullptr);
        fz_close_device(ctx, dev);
    }
    fz_always(ctx) fz_drop_device(ctx, dev);
    // Pixmap does not own pix until the return, so it is dropped here. fz_always has already
    // dropped the device on both paths.
    fz_catch(ctx) {
        fz_drop_pixmap(ctx, pix);
        throw_caught(ctx);
    }
    return Pixmap(ctx, pix);
}

void save_png(fz_context* ctx, const Pixmap& pixmap, const std::string& path) {
    const char* file_name = path.c_str();
    fz_pixmap* pix = pixmap.get();
    fz_try(ctx) fz_save_pixmap_as_png(ctx, pix, file_name);
    fz_catch(ctx) throw_caught(ctx);
}

}  // namespace lumivex::mu
