#pragma once
// A page interpreted once: its display list, which the text extraction, the
// drawing collector and the visibility device each replay.
//
// Everything is in display coordinates (the page run with the identity
// matrix), the coordinates of fz_bound_page.

#include <exception>

#include "trevalo_pdf/mupdf/guard.h"
#include "trevalo_pdf/span_checks.h"

namespace lumivex::mu {

using DisplayList = OwnedDisplayList;

/// Interprets the page (contents, annotations and widgets) into a display
/// list. Throws PdfError or OutOfMemory.
DisplayList load_display_list(fz_context* ctx, fz_page* page);

/// Replays `list` into `dev` with the identity matrix and nothing culled,
/// then closes the device (the caller drops it). `failure` is where the
/// device's callbacks keep a C++ exception (guarded_callback): it is
/// rethrown in preference to MuPDF's error, and also when MuPDF absorbed the
/// abort and went on with the next command. Throws PdfError or OutOfMemory.
void replay(fz_context* ctx, fz_display_list* list, fz_device* dev, const std::exception_ptr& failure);

/// The same rectangle in doubles.
Rect to_rect(const fz_rect& r);

}  // namespace lumivex::mu
