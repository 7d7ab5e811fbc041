#pragma once
// The page's text as the span checks read it: blocks, lines and spans.

#include <vector>

#include "trevalo_pdf/mupdf/mupdf.h"
#include "trevalo_pdf/span_checks.h"
#include "trevalo_pdf/visibility_checks.h"

namespace lumivex::mu {

/// The structured text of the list, extracted with ligatures and white space
/// preserved and dehyphenation, without clipping to the page: characters off
/// the page are kept, and so are spans whose box has no area. `page_box` is
/// the text page's media box. When `origins` is given, the origin of every
/// character is appended to it, one entry per span in the order of the
/// result. Throws PdfError or OutOfMemory.
std::vector<TextBlock> extract_text_blocks(fz_context* ctx, fz_display_list* list, const fz_rect& page_box,
                                          SpanOrigins* origins = nullptr);

}  // namespace lumivex::mu
