#pragma once
// Rendering a page into an RGB picture and saving it as PNG.

#include <string>

#include "trevalo_pdf/mupdf/mupdf.h"

namespace lumivex::mu {

/// Owns an RGB fz_pixmap without alpha (three bytes per pixel).
class Pixmap {
public:
    Pixmap(fz_context* ctx, fz_pixmap* pix) noexcept : ctx_(ctx), pix_(pix) {}
    Pixmap(Pixmap&& other) noexcept : ctx_(other.ctx_), pix_(other.pix_) { other.pix_ = nullptr; }
    Pixmap& operator=(Pixmap&&) = delete;
    Pixmap(const Pixmap&) = delete;
    ~Pixmap();

    fz_pixmap* get() const { return pix_; }
    int width() const;
    int height() const;
    /// Bytes from one row to the next.
    int stride() const;
    /// Bytes per pixel (3).
    int components() const;
    unsigned char* samples() const;

private:
    fz_context* ctx_;
    fz_pixmap* pix_;
};

/// What to render: the part `area` of the page (display coordinates) at
/// `scale` pixels per point, into a picture of `width` x `height` pixels.
/// The picture starts grey (`margin_grey`, 0..255) and `paper` (display
/// coordinates) is made white before the page is drawn, so the page's own
/// area stands out from a margin around it.
struct RenderRequest {
    fz_rect area;
    float scale = 1;
    int width = 0;
    int height = 0;
    fz_rect paper;
    int margin_grey = 255;
};

/// Drops every later warning of `ctx`: a second pass over a document that
/// was already analysed would only repeat what the analysis reported.
void silence_warnings(fz_context* ctx);

/// Renders the page with its annotations and widgets. Throws PdfError or
/// OutOfMemory.
Pixmap render_page(fz_context* ctx, fz_page* page, const RenderRequest& request);

/// Writes the picture to `path` as PNG. Throws PdfError (the file cannot be
/// written) or OutOfMemory.
void save_png(fz_context* ctx, const Pixmap& pixmap, const std::string& path);

}  // namespace lumivex::mu
