#pragma once
// The page's vector drawings as the span checks read them.

#include <vector>

#include "trevalo_pdf/mupdf/mupdf.h"
#include "trevalo_pdf/span_checks.h"

namespace lumivex::mu {

/// Every filled or stroked path of the list in painting order, with its
/// bounding rectangle (the path's points, without line width) and its fill
/// colour as RGB 0..1 (absent for a stroke). A fill directly followed by a
/// stroke of the same path, or the other way round, gives one drawing with
/// the fill colour. Paths that only move give nothing. Throws PdfError or
/// OutOfMemory.
std::vector<Drawing> collect_drawings(fz_context* ctx, fz_display_list* list);

}  // namespace lumivex::mu
