/*
 * Counts the layers MuPDF knows and, through AllLayersOn, turns the off ones on for the object's
 * lifetime. The constructor records each layer it enables, and restore() turns only those back
 * off, both after a failed construction and in the destructor.
 */
#include "trevalo_pdf/mupdf/layers.h"

#include "trevalo_pdf/errors.h"
#include "trevalo_pdf/mupdf/guard.h"

namespace lumivex::mu {

int count_layers(const Document& doc) {
    pdf_document* pdf = doc.pdf();
    if (!pdf) return 0;
    fz_context* ctx = doc.ctx();
    return guarded_call(ctx, [&] { return pdf_count_layers(ctx, pdf); });
}

AllLayersOn::AllLayersOn(const Document& doc) : doc_(doc) {
    pdf_document* pdf = doc.pdf();
    if (!pdf) return;
    fz_context* ctx = doc.ctx();
    try {
        const int count = count_layers(doc);
        for (int i = 0; i < count; ++i) {
            if (guarded_call(ctx, [&] { return pdf_layer_is_enabled(ctx, pdf, i); })) continue;
            // Recorded before enabling, so a layer whose switch-on throws part-way is still
            // switched back off.
            switched_.push_back(i);
            guarded_call(ctx, [&] { pdf_enable_layer(ctx, pdf, i, 1); });
        }
    } catch (...) {
        // A throwing constructor runs no destructor, so layers already switched on are switched
        // back here before rethrowing.
        restore();
        throw;
    }
}

AllLayersOn::~AllLayersOn() { restore(); }

void AllLayersOn::restore() noexcept {
    fz_context* ctx = doc_.ctx();
    pdf_document* pdf = doc_.pdf();
    for (const int i : switched_) {
        // A layer that cannot be switched back leaves the rest as they are.
        fz_try(ctx) pdf_enable_layer(ctx, pdf, i, 0);
        fz_catch(ctx) {}
    }
    switched_.clear();
}

}  // namespace lumivex::mu
