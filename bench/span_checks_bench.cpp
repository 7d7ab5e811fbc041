// The span stage on a dense page: 5,000 spans against 20,000 drawings.
#include <benchmark/benchmark.h>

#include <ostream>
#include <random>
#include <streambuf>

#include "trevalo_pdf/span_checks.h"
#include "trevalo_pdf/text_report.h"

namespace lumivex {
namespace {

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

constexpr Rect PAGE{0, 0, 612, 792};

// Spans are lines of text (40 x 9 pt); drawings are small cells, frames and
// rules spread over the page, so almost no span is covered and every span is
// compared with every drawing: the worst case of the in-order scan.
struct DensePage {
    std::vector<TextBlock> blocks;
    std::vector<Drawing> drawings;
};

DensePage make_page(int spans, int drawings, bool with_covers) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> x(-20, 600), y(-20, 780), side(1, 8);
    DensePage page;
    TextBlock block;
    for (int i = 0; i < spans; ++i) {
        const double x0 = x(rng), y0 = y(rng);
        if (i % 20 == 0) block.lines.emplace_back();
        block.lines.back().spans.push_back(Span{"Lorem ipsum", Rect{x0, y0, x0 + 40, y0 + 9}, 9, 0x202020});
        if (i % 500 == 499) page.blocks.push_back(std::move(block)), block = TextBlock{};
    }
    if (!block.lines.empty()) page.blocks.push_back(std::move(block));
    for (int i = 0; i < drawings; ++i) {
        const double x0 = x(rng), y0 = y(rng);
        switch (i % 3) {
        case 0: page.drawings.push_back(Drawing{Rect{x0, y0, x0 + side(rng), y0 + side(rng)}, std::array{0.9, 0.9, 0.9}}); break;
        case 1: page.drawings.push_back(Drawing{Rect{x0, y0, x0 + 30 * side(rng), y0}, std::array{0.0, 0.0, 0.0}}); break;
        default: page.drawings.push_back(Drawing{Rect{x0, y0, x0 + side(rng), y0 + side(rng)}, std::nullopt}); break;
        }
    }
    if (with_covers) {
        // Every tenth span gets a covering box at a random place in the list.
        std::uniform_int_distribution<std::size_t> at(0, page.drawings.size());
        int n = 0;
        for (const TextBlock& b : page.blocks)
            for (const TextLine& l : b.lines)
                for (const Span& s : l.spans)
                    if (n++ % 10 == 0) {
                        const Rect r{s.bbox.x0 - 1, s.bbox.y0 - 1, s.bbox.x1 + 1, s.bbox.y1 + 1};
                        page.drawings.insert(page.drawings.begin() + static_cast<std::ptrdiff_t>(at(rng)),
                                             Drawing{r, std::array{1.0, 1.0, 1.0}});
                    }
    }
    return page;
}

void run_page(benchmark::State& state, const DensePage& page) {
    NullBuffer null;
    std::ostream out(&null);
    TextReport report(out);
    for (auto _ : state) benchmark::DoNotOptimize(detect_invisible_spans(PAGE, page.blocks, page.drawings, 1, report));
}

void BM_SpanStage_NothingCovered(benchmark::State& state) {
    const DensePage page = make_page(5000, 20000, false);
    run_page(state, page);
}
BENCHMARK(BM_SpanStage_NothingCovered)->Unit(benchmark::kMillisecond);

void BM_SpanStage_TenthCovered(benchmark::State& state) {
    const DensePage page = make_page(5000, 20000, true);
    run_page(state, page);
}
BENCHMARK(BM_SpanStage_TenthCovered)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumivex

BENCHMARK_MAIN();
