// The content-stream scanners on large adversarial content. A lazy pattern
// whose terminator never comes makes a backtracking engine rescan the rest of
// the content from every place its prefix matches (quadratic: minutes for
// 2 MB); the scanners must stay linear and take well under a second.
#include "trevalo_pdf/content_scanners.h"
#include "trevalo_pdf/pdf_literal.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace lumivex {
namespace {

constexpr std::int64_t MIB = 1024 * 1024;

/// `unit` repeated to at least `size` bytes, then `tail`.
std::string repeat_to_size(const std::string& unit, std::int64_t size, const std::string& tail = "") {
    std::string text;
    text.reserve(static_cast<std::size_t>(size) + unit.size() + tail.size());
    while (text.size() < static_cast<std::size_t>(size)) text += unit;
    return text + tail;
}

/// A page whose Properties map MC0 to the hidden group 5 and whose ExtGState
/// maps GS0 to object 8, with the given content.
class BenchPage : public PageSyntax {
public:
    explicit BenchPage(std::string content) : content_(std::move(content)) {}
    const std::string& page_object_text() const override { return page_object_; }
    const std::string& page_content_text() const override { return content_; }
    std::string object_text(int) const override { return "<<\n  /CA .05\n  /ca .05\n>>"; }

private:
    std::string page_object_ =
        "<<\n  /Type /Page\n  /Resources <<\n    /ExtGState <<\n      /GS0 8 0 R\n    >>\n"
        "    /Properties <<\n      /MC0 5 0 R\n    >>\n  >>\n  /Contents 4 0 R\n>>";
    std::string content_;
};

const std::set<int> HIDDEN = {5};

std::string render_mode_without_tj(const benchmark::State& state) {
    return repeat_to_size("3 Tr (x) ", state.range(0));
}
std::string sections_without_emc(const benchmark::State& state) {
    return repeat_to_size("/OC /MC0 BDC (x) ", state.range(0));
}

void run_hidden(benchmark::State& state, const std::string& content, std::size_t expected) {
    const BenchPage page(content);
    for (auto _ : state) {
        auto texts = extract_hidden_layer_texts(page, HIDDEN);
        if (texts.size() != expected) state.SkipWithError("unexpected number of texts");
        benchmark::DoNotOptimize(texts);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * content.size()));
}

void run_render_mode(benchmark::State& state, const std::string& content, std::size_t expected) {
    const BenchPage page(content);
    for (auto _ : state) {
        auto texts = extract_render_mode_3_texts(page);
        if (texts.size() != expected) state.SkipWithError("unexpected number of texts");
        benchmark::DoNotOptimize(texts);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * content.size()));
}

// The two inputs where the terminator of the lazy group never comes.
void BM_RenderMode3_TrWithoutTj(benchmark::State& state) {
    run_render_mode(state, render_mode_without_tj(state), 0);
}
void BM_HiddenLayers_BdcWithoutEmc(benchmark::State& state) {
    run_hidden(state, sections_without_emc(state), 0);
}
// Each scanner on the other's input (nothing of its own to find).
void BM_RenderMode3_BdcWithoutEmc(benchmark::State& state) {
    run_render_mode(state, sections_without_emc(state), 0);
}
void BM_HiddenLayers_TrWithoutTj(benchmark::State& state) {
    run_hidden(state, render_mode_without_tj(state), 0);
}
// One terminator at the very end: a single 2 MB match whose groups must be
// extracted, and every literal inside it decoded.
void BM_RenderMode3_OneSegment(benchmark::State& state) {
    const std::string s = repeat_to_size("3 Tr (x) ", state.range(0), "Tj");
    run_render_mode(state, s, s.size() / 9);
}
void BM_HiddenLayers_OneSection(benchmark::State& state) {
    const std::string s = repeat_to_size("/OC /MC0 BDC (x) ", state.range(0), "EMC");
    run_hidden(state, s, s.size() / 17);
}
// Many short matches, each with one finding.
void BM_RenderMode3_ManySegments(benchmark::State& state) {
    static const std::string unit = "3 Tr (x) Tj ";
    const std::string s = repeat_to_size(unit, state.range(0));
    run_render_mode(state, s, s.size() / unit.size());
}
void BM_HiddenLayers_ManySections(benchmark::State& state) {
    static const std::string unit = "/OC /MC0 BDC (x) Tj EMC ";
    const std::string s = repeat_to_size(unit, state.range(0));
    run_hidden(state, s, s.size() / unit.size());
}

void BM_LowAlpha(benchmark::State& state) {
    const BenchPage page("");
    for (auto _ : state) benchmark::DoNotOptimize(detect_low_alpha_extgstate(page));
}

// Decoding 2 MB: one literal body full of escapes, and bytes that fail UTF-8
// and go through iconv (windows-1250).
void BM_DecodeLiteral(benchmark::State& state) {
    const std::string s = repeat_to_size("Hi \\(\\101\\) \\n ", state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(decode_pdf_text_literal(s));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
}
void BM_TryDecodeCodePage(benchmark::State& state) {
    const std::string s = repeat_to_size("\x9El\x75\x9Do\x75\xE8k\xFD ", state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(try_decode_bytes(s));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
}

BENCHMARK(BM_RenderMode3_TrWithoutTj)->Arg(2 * MIB)->Arg(8 * MIB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HiddenLayers_BdcWithoutEmc)->Arg(2 * MIB)->Arg(8 * MIB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderMode3_BdcWithoutEmc)->Arg(2 * MIB)->Arg(8 * MIB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HiddenLayers_TrWithoutTj)->Arg(2 * MIB)->Arg(8 * MIB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderMode3_OneSegment)->Arg(2 * MIB)->Arg(8 * MIB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HiddenLayers_OneSection)->Arg(2 * MIB)->Arg(8 * MIB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderMode3_ManySegments)->Arg(2 * MIB)->Arg(8 * MIB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HiddenLayers_ManySections)->Arg(2 * MIB)->Arg(8 * MIB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LowAlpha)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeLiteral)->Arg(2 * MIB)->Arg(8 * MIB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TryDecodeCodePage)->Arg(2 * MIB)->Arg(8 * MIB)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumivex

BENCHMARK_MAIN();
