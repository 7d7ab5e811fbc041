#pragma once
// What a page paints, in painting order, as the visibility checks read it:
// a device of our own replays the page's display list and records every
// text item with the state in force (rendering mode, alpha, blend mode,
// clip, soft masks) and every paint that can lie over or under text.

#include "trevalo_pdf/mupdf/display_list.h"
#include "trevalo_pdf/mupdf/mupdf.h"
#include "trevalo_pdf/visibility_checks.h"

namespace lumivex::mu {

/// Interprets the page (contents, annotations, widgets) into a display list
/// exactly as load_display_list does, while the recording device sees every
/// call first: the list leaves out what a clip cuts away, the record keeps
/// it. `paint` is cleared and filled; its storage is reused from page to
/// page. Throws PdfError or OutOfMemory.
DisplayList record_page(fz_context* ctx, fz_page* page, PagePaint& paint);

}  // namespace lumivex::mu
