// The span checks over arbitrary numbers: page box, spans and drawings with
// any coordinates (NaN, infinities and huge values included), any font size
// and colour. Also checks that the cover index gives exactly the answer of
// a plain scan of the rectangles in order.
//
// Input layout (see fuzz_input.h): page box (4 numbers); a drawing count
// byte, then per drawing a flags byte (1: has a rectangle, 2: has a fill),
// 4 rectangle numbers and 3 fill numbers; a span count byte, then per span
// 4 box numbers, the size, the colour (4 bytes) and the text; finally the
// share the cover index is queried with.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "trevalo_pdf/cover_index.h"
#include "trevalo_pdf/text_report.h"
#include "trevalo_pdf/span_checks.h"

namespace {

using lumivex::Drawing;
using lumivex::Rect;

void require(bool ok, const char* what) { lumivex::fuzz::require(ok, "span_checks_fuzz", what); }

Rect read_rect(lumivex::fuzz::ByteReader& in) {
    Rect r;
    r.x0 = in.number();
    r.y0 = in.number();
    r.x1 = in.number();
    r.y1 = in.number();
    return r;
}

std::optional<std::size_t> first_covering_in_order(const std::vector<Rect>& rects, const Rect& span,
                                                   double share) {
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (lumivex::covers(rects[i], span, share)) return i;
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lumivex::fuzz::ByteReader in(std::string_view(reinterpret_cast<const char*>(data), size));

    const Rect page_box = read_rect(in);
    std::vector<Drawing> drawings(in.byte());
    for (Drawing& d : drawings) {
        const std::uint8_t flags = in.byte();
        const Rect r = read_rect(in);
        const double fill[3] = {in.number(), in.number(), in.number()};
        if (flags & 1) d.rect = r;
        if (flags & 2) d.fill = std::array<double, 3>{fill[0], fill[1], fill[2]};
    }
    lumivex::TextBlock block;
    block.lines.emplace_back();
    std::vector<lumivex::Span>& spans = block.lines.back().spans;
    spans.resize(in.byte());
    for (lumivex::Span& s : spans) {
        s.bbox = read_rect(in);
        s.size = in.number();
        s.color = static_cast<int>(in.u32());
        s.text = in.text();
    }
    const double share = in.number();

    std::ostringstream out;
    lumivex::TextReport report(out);
    const bool found = lumivex::detect_invisible_spans(page_box, {block}, drawings, 1, report);
    require(found == !out.str().empty(), "found exactly when something was written");

    // The index takes finite rectangles only, as the span checks give it.
    std::vector<Rect> rects;
    for (const Drawing& d : drawings)
        if (d.rect && d.rect->is_finite()) rects.push_back(*d.rect);
    const lumivex::CoverIndex index(rects);
    for (const double min_share : {0.8, share}) {
        for (const lumivex::Span& s : spans) {
            require(index.first_covering(s.bbox, min_share) == first_covering_in_order(rects, s.bbox, min_share),
                    "cover index agrees with the scan in order");
        }
        for (const Rect& r : rects) {
            require(index.first_covering(r, min_share) == first_covering_in_order(rects, r, min_share),
                    "cover index agrees with the scan for the drawings themselves");
        }
    }
    return 0;
}
