/*
 * Tests the page-geometry layer. It replays a MuPDF display list into text blocks of spans and
 * into drawing rectangles with optional fills, then runs the invisible-span checks on small
 * generated pages. Each case writes a one-page 200 x 200 PDF and opens it with one shared context.
 * It loads the page's display list and hands that list to extract_text_blocks and
 * collect_drawings. The last group starves allocations, either MuPDF's through a budgeted
 * allocator context or the program's own through a replaced global operator new. It then checks
 * that every failure surfaces as OutOfMemory, PdfError or std::bad_alloc.
 */
#include "trevalo_pdf/mupdf/page_geometry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <sstream>

#include "support/pdf_writer.h"
#include "trevalo_pdf/errors.h"
#include "trevalo_pdf/mupdf/context.h"
#include "trevalo_pdf/mupdf/document.h"
#include "trevalo_pdf/mupdf/error.h"
#include "trevalo_pdf/text_report.h"
#include "trevalo_pdf/text_util.h"

// Our own allocations can be made to fail: after `g_new_budget` more
// allocations operator new throws (a negative budget never runs out).
namespace {
long g_new_budget = -1;
// Counts every call, including those that throw, so a test can measure how many allocations one
// run needs.
long g_new_count = 0;
}  // namespace

// Replacing the global operator new affects the whole test binary. The default array form forwards
// here too, so every container growth and string copy takes from the budget.
void* operator new(std::size_t size) {
    ++g_new_count;
    if (g_new_budget == 0) throw std::bad_alloc();
    if (g_new_budget > 0) --g_new_budget;
    // malloc(0) may return null, so a zero-size request asks for one byte. A real null then still
    // throws, as operator new must.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Both deletes must free with std::free, because the operator new above allocates with malloc. The
// sized form is replaced too, so no sized delete reaches the library's own deallocator.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace lumivex {
namespace {

using Fill = std::array<double, 3>;

// All pages below are 200 x 200 points: a PDF y becomes 200 - y on the page.
struct Extracted {
    Rect page_box;
    std::vector<TextBlock> blocks;
    std::vector<Drawing> drawings;
};

// A function-local static, so the context is made on first use and shared by every extraction in
// this file that does not build its own.
mu::Context& context() {
    static mu::Context ctx;
    return ctx;
}

// Declaration order matters for teardown. The document and page are destroyed before the temp dir
// that holds their file, because locals are destroyed in reverse order.
Extracted extract(const std::string& content) {
    test::TempDir dir;
    test::PdfWriter writer;
    const auto path = dir.write("page.pdf", test::build_document(writer, {test::PageSpec{content, "", "", "[0 0 200 200]"}}));
    const mu::Document doc = mu::Document::open(context(), path.string());
    const mu::Page page = doc.load_page(0);
    const mu::DisplayList list = mu::load_display_list(context().get(), page.get());
    const fz_rect box = page.bound();
    return {mu::to_rect(box), mu::extract_text_blocks(context().get(), list.get(), box),
            mu::collect_drawings(context().get(), list.get())};
}

// Expects every block's type to be 0, then flattens the spans in block order and line order, so an
// index into the result follows reading order.
std::vector<Span> spans_of(const Extracted& e) {
    std::vector<Span> spans;
    for (const TextBlock& b : e.blocks) {
        EXPECT_EQ(b.type, 0);
        for (const TextLine& l : b.lines) spans.insert(spans.end(), l.spans.begin(), l.spans.end());
    }
    return spans;
}

// Returns the first span whose text matches exactly, or nullptr. The pointer points into `spans`
// and is valid only while that vector lives.
const Span* span_with_text(const std::vector<Span>& spans, std::string_view text) {
    for (const Span& s : spans)
        if (s.text == text) return &s;
    return nullptr;
}

// ------------------------------------------------------------------ Text

TEST(ExtractTextBlocks, KeepsTextOutsideThePage) {
    const Extracted e = extract(
        "BT /F1 12 Tf 10 100 Td (Inside) Tj ET "
        "BT /F1 12 Tf -100 100 Td (Left) Tj ET "
        "BT /F1 12 Tf 300 100 Td (Right) Tj ET "
        "BT /F1 12 Tf 10 500 Td (Above) Tj ET");
    EXPECT_EQ(e.page_box, (Rect{0, 0, 200, 200}));
    const std::vector<Span> spans = spans_of(e);
    const Span* inside = span_with_text(spans, "Inside");
    const Span* left = span_with_text(spans, "Left");
    const Span* right = span_with_text(spans, "Right");
    const Span* above = span_with_text(spans, "Above");
    ASSERT_TRUE(inside && left && right && above);
    // Only "Inside" overlaps the page. The other three spans are kept with their real coordinates
    // rather than being clipped or dropped.
    EXPECT_GT(inside->bbox.overlap(e.page_box).area(), 0);
    EXPECT_LE(left->bbox.x1, 0);
    EXPECT_NEAR(left->bbox.x0, -100, 1e-3);
    EXPECT_GE(right->bbox.x0, 200);
    // "Above" sits at PDF y 500, which becomes 200 - 500 = -300 on the page, so its whole box lies
    // above the top edge.
    EXPECT_LT(above->bbox.y1, 0);
    EXPECT_EQ(right->size, 12);
    // Colour is packed as 0xRRGGBB, so the default black fill reads as 0.
    EXPECT_EQ(right->color, 0);
}

TEST(ExtractTextBlocks, SizeZeroTextGivesSpansWithoutArea) {
    const std::vector<Span> spans = spans_of(extract("BT /F1 0 Tf 10 50 Td (Zero) Tj ET"));
    std::string text;
    for (const Span& s : spans) {
        SCOPED_TRACE(s.text);
        text += s.text;
        EXPECT_EQ(s.size, 0);
        EXPECT_EQ(s.bbox.area(), 0);
        EXPECT_NEAR(s.bbox.x0, 10, 1e-3);  // kept where the text stands
        // The baseline at PDF y 50 maps to page y 150. With size 0 the box collapses onto that
        // point instead of vanishing.
        EXPECT_NEAR(s.bbox.y0, 150, 1e-3);
    }
    EXPECT_EQ(text, "Zero");
}

TEST(ExtractTextBlocks, GroupsByFontSizeAndColour) {
    const std::vector<Span> spans = spans_of(extract(
        "BT /F1 10 Tf 10 100 Td (aa) Tj /F2 10 Tf (bb) Tj 1 0 0 rg (cc) Tj /F2 11 Tf (dd) Tj ET"));
    // A new span starts at each change: the font (aa to bb), the colour (bb to cc) and the size
    // (cc to dd).
    ASSERT_EQ(spans.size(), 4u);
    EXPECT_EQ(spans[0].text, "aa");
    EXPECT_EQ(spans[1].text, "bb");
    EXPECT_EQ(spans[2].text, "cc");
    EXPECT_EQ(spans[2].color, 0xFF0000);
    EXPECT_EQ(spans[3].text, "dd");
    EXPECT_EQ(spans[3].size, 11);
    // Consecutive spans of one line sit side by side.
    EXPECT_NEAR(spans[0].bbox.x1, spans[1].bbox.x0, 1e-3);
}

TEST(ExtractTextBlocks, WhiteTextHasColourFFFFFF) {
    const Span* s = nullptr;
    const std::vector<Span> spans = spans_of(extract("BT /F1 12 Tf 1 1 1 rg 20 100 Td (White) Tj ET"));
    s = span_with_text(spans, "White");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->color, 0xFFFFFF);
}

TEST(ExtractTextBlocks, JoinsAHyphenatedLineEnd) {
    const std::vector<Span> spans =
        spans_of(extract("BT /F1 12 Tf 10 100 Td (Ska-) Tj 0 -14 Td (la) Tj ET"));
    std::string text;
    for (const Span& s : spans) text += s.text;
    // "Ska-" ends one line and "la" starts the next. Concatenating every span gives "Skala", so
    // the hyphen is dropped and the word joined.
    EXPECT_EQ(text, "Skala");
}

// --------------------------------------------------------------- Drawings

TEST(CollectDrawings, FilledRectangleHasItsRectAndFill) {
    const Extracted e = extract("1 1 1 rg 10 90 100 30 re f 0.5 g 0 0 20 20 re f");
    ASSERT_EQ(e.drawings.size(), 2u);
    // The rect at x 10, PDF y 90, size 100 x 30 spans PDF y 90..120, which flips to page y
    // 80..110. The 20 x 20 square at the origin lands at page y 180..200.
    EXPECT_EQ(e.drawings[0].rect, (Rect{10, 80, 110, 110}));
    EXPECT_EQ(e.drawings[0].fill, (Fill{1, 1, 1}));
    EXPECT_EQ(e.drawings[1].rect, (Rect{0, 180, 20, 200}));
    ASSERT_TRUE(e.drawings[1].fill);
    // The grey fill becomes three components near 0.5, compared to 1e-6 rather than exactly.
    for (double c : *e.drawings[1].fill) EXPECT_NEAR(c, 0.5, 1e-6);
}

TEST(CollectDrawings, StrokeOnlyFrameHasNoFill) {
    const Extracted e = extract("0 0 1 RG 5 w 10 10 50 50 re S");
    ASSERT_EQ(e.drawings.size(), 1u);
    EXPECT_EQ(e.drawings[0].rect, (Rect{10, 140, 60, 190}));  // the line width is not added
    EXPECT_FALSE(e.drawings[0].fill);
}

TEST(CollectDrawings, FillAndStrokeOfOnePathIsOneDrawing) {
    const Extracted e = extract("1 0 0 rg 0 0 1 RG 10 10 50 50 re B");
    ASSERT_EQ(e.drawings.size(), 1u);
    EXPECT_EQ(e.drawings[0].rect, (Rect{10, 140, 60, 190}));
    EXPECT_EQ(e.drawings[0].fill, (Fill{1, 0, 0}));
}

TEST(CollectDrawings, StrokeThenFillOfTheSameRectangleMerges) {
    // A stroke followed by a fill of the identical rectangle becomes one drawing that carries the
    // fill.
    const Extracted e = extract("0 g 10 10 50 50 re S 10 10 50 50 re f");
    ASSERT_EQ(e.drawings.size(), 1u);
    EXPECT_EQ(e.drawings[0].fill, (Fill{0, 0, 0}));
}

TEST(CollectDrawings, DifferentPathsDoNotMerge) {
    // The second path is one point taller (51) than the filled one, so the two do not merge.
    const Extracted e = extract("10 10 50 50 re f 10 10 50 51 re S 0 0 5 5 re S 0 0 5 5 re S");
    ASSERT_EQ(e.drawings.size(), 4u);  // two equal strokes in a row stay two
    EXPECT_TRUE(e.drawings[0].fill);
    EXPECT_FALSE(e.drawings[1].fill);
}

TEST(CollectDrawings, StrokedClosedPolygonDoesNotMergeWithItsFill) {
    // Four lines back to the start: the stroke sees one quadrilateral, the
    // fill four lines, so the two stay apart.
    const Extracted e = extract("10 10 m 60 10 l 60 60 l 10 60 l 10 10 l B");
    ASSERT_EQ(e.drawings.size(), 2u);
    // The fill comes first and keeps its colour; the stroke follows as a separate drawing without
    // one.
    EXPECT_TRUE(e.drawings[0].fill);
    EXPECT_FALSE(e.drawings[1].fill);
}

TEST(CollectDrawings, HorizontalRuleHasZeroHeight) {
    const Extracted e = extract("2 w 10 100 m 190 100 l S");
    ASSERT_EQ(e.drawings.size(), 1u);
    // The 2-point width is ignored, so the rule at PDF y 100 keeps zero height at page y 100.
    EXPECT_EQ(e.drawings[0].rect, (Rect{10, 100, 190, 100}));
}

TEST(CollectDrawings, CurveControlPointsAreIncluded) {
    const Extracted e = extract("10 10 m 20 150 80 150 90 10 c S");
    ASSERT_EQ(e.drawings.size(), 1u);
    // Control points count, not just the drawn curve. The curve peaks at PDF y (10 + 3·150 + 3·150
    // + 10) / 8 = 115, yet the box reaches PDF y 150, which is page y 50.
    EXPECT_EQ(e.drawings[0].rect, (Rect{10, 50, 90, 190}));
}

TEST(CollectDrawings, LaterMovesAddNoPoint) {
    const Extracted e = extract("100 100 m 110 110 l 10 10 m 120 120 l S");
    ASSERT_EQ(e.drawings.size(), 1u);
    // Only 100,100 through 120,120 count, giving page y 80..100. The second move to 10,10 adds
    // nothing to the box.
    EXPECT_EQ(e.drawings[0].rect, (Rect{100, 80, 120, 100}));
}

TEST(CollectDrawings, ClipsTextAndBareMovesGiveNothing) {
    const Extracted e = extract("0 0 100 100 re W n 10 10 m S BT /F1 12 Tf 10 100 Td (x) Tj ET");
    // A clip path, a stroke of a bare move and a text run each produce no drawing.
    EXPECT_TRUE(e.drawings.empty());
}

TEST(CollectDrawings, TransformedPathsAreInPageCoordinates) {
    const Extracted e = extract("q 2 0 0 2 10 10 cm 0 0 10 5 re f Q");
    ASSERT_EQ(e.drawings.size(), 1u);
    // The matrix scales by 2 and shifts by 10. The 10 x 5 rect therefore covers x 10..30 and PDF y
    // 10..20, which is page y 180..200.
    EXPECT_EQ(e.drawings[0].rect, (Rect{10, 180, 30, 190}));
}

// ------------------------------------------- The span checks on real pages

struct PageCase {
    const char* name;
    std::string content;
    std::vector<std::string> expected;
};

// Runs the span checks into a string and splits the output into lines, so a case compares the full
// report. An empty vector means nothing was reported.
std::vector<std::string> check(const Extracted& e) {
    std::ostringstream out;
    TextReport report(out);
    detect_invisible_spans(e.page_box, e.blocks, e.drawings, 1, report);
    const std::string text = out.str();
    std::vector<std::string> lines;
    for (std::string_view l : split_lines(text)) lines.emplace_back(l);
    return lines;
}

TEST(SpanChecksOnPages, FindTheHiddenText) {
    // One span can yield several findings, each a header line followed by an indented text line,
    // as white text on white shows. Paint order does not matter for same-colour hiding: the black
    // box drawn after the text is still found. A stroke-only frame around text is reported, while
    // a rule 2 points above a 10-point baseline is not. The tiny off-page marker text is exempt.
    const PageCase cases[] = {
        {"white text on a white rectangle",
         "1 1 1 rg 10 90 150 40 re f BT /F1 10 Tf 20 100 Td (bily text) Tj ET",
         {"[!] Nalezen téměř neviditelný světlý text:", "    Text: 'bily text' (RGB: 255,255,255; velikost: 10.00)",
          "[!] Nalezen skrytý text (shodná barva):", "    Text: 'bily text'"}},
        {"black text under a black box painted after it",
         "BT /F1 10 Tf 20 100 Td (tajne) Tj ET 0 g 10 90 150 40 re f",
         {"[!] Nalezen skrytý text (shodná barva):", "    Text: 'tajne'"}},
        {"black text under a red box",
         "BT /F1 10 Tf 20 100 Td (tajne) Tj ET 1 0 0 rg 10 90 150 40 re f",
         {"[!] Nalezen skrytý text (zakrytý objektem):", "    Text: 'tajne'"}},
        {"a light grey cell painted before dark text",
         "0.9 g 10 90 150 40 re f BT 0.1 g /F1 10 Tf 20 100 Td (bunka) Tj ET",
         {"[!] Nalezen skrytý text (zakrytý objektem):", "    Text: 'bunka'"}},
        {"tiny text", "BT /F1 0.5 Tf 20 100 Td (drobny text) Tj ET",
         {"[!] Nalezen skrytý text (velmi malé písmo):", "    Text: 'drobny text' (velikost: 0.50)"}},
        {"text off the page", "BT /F1 10 Tf -150 100 Td (pryc) Tj ET 0 g BT /F1 10 Tf 250 100 Td (vpravo) Tj ET",
         {"[!] Nalezen text mimo viditelnou oblast stránky:", "    Text: 'pryc'",
          "[!] Nalezen text mimo viditelnou oblast stránky:", "    Text: 'vpravo'"}},
        {"text mostly off the page", "BT /F1 10 Tf 196 100 Td (presahujici text) Tj ET",
         {"[!] Text je převážně mimo viditelnou oblast stránky:", "    Text: 'presahujici text'"}},
        {"a stroke-only frame around text", "0 G 10 90 150 40 re S BT /F1 10 Tf 20 100 Td (v ramu) Tj ET",
         {"[!] Nalezen text překrytý (nebo velmi blízko) objektu:", "    Text: 'v ramu'"}},
        {"ordinary text under a rule", "BT /F1 10 Tf 20 100 Td (radek) Tj ET 0 G 10 102 m 190 102 l S", {}},
        {"the test marker is exempt", "BT /F1 0.5 Tf -150 100 Td (Testovaci PDF) Tj ET", {}},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check(extract(c.content)), c.expected);
    }
}

// -------------------------------------------------- Running out of memory

const char* const DENSE_PAGE =
    "1 1 1 rg 10 90 150 40 re f 0 G 10 10 50 50 re B 10 10 m 20 150 80 150 90 10 c S "
    "BT /F1 10 Tf 20 100 Td (bily text) Tj /F2 8 Tf 0 -14 Td (Ska-) Tj 0 -14 Td (la) Tj ET "
    "BT /F1 12 Tf -100 100 Td (mimo) Tj ET";

struct Geometry {
    std::vector<TextBlock> blocks;
    std::vector<Drawing> drawings;
};

// Loads the display list before bounding the page. MuPDF errors from bounding are turned into this
// program's exceptions through throw_caught.
Geometry geometry_of(fz_context* ctx, fz_page* page) {
    const mu::DisplayList list = mu::load_display_list(ctx, page);
    fz_rect box = fz_empty_rect;
    // `box` is assigned inside fz_try, which rests on setjmp. fz_var keeps its value valid if
    // control jumps to fz_catch.
    fz_var(box);
    fz_try(ctx) box = fz_bound_page(ctx, page);
    fz_catch(ctx) mu::throw_caught(ctx);
    Geometry g;
    g.blocks = mu::extract_text_blocks(ctx, list.get(), box);
    g.drawings = mu::collect_drawings(ctx, list.get());
    return g;
}

// A context of its own whose allocator fails once its budget is spent.
struct Budget {
    long left = -1;  // negative: unlimited
    // Counts every request, refused ones included, the same way g_new_count does.
    long used = 0;
    // Same rule as the operator new budget: 0 refuses, a positive value is spent by one, and a
    // negative value never runs out.
    bool take() {
        ++used;
        if (left == 0) return false;
        if (left > 0) --left;
        return true;
    }
};

// A refused request returns nullptr, which MuPDF sees as an allocation failure.
void* budget_malloc(void* user, std::size_t size) {
    return static_cast<Budget*>(user)->take() ? std::malloc(size) : nullptr;
}
// When refused, std::realloc is never called, so the old block stays allocated and owned by the
// caller.
void* budget_realloc(void* user, void* old, std::size_t size) {
    return static_cast<Budget*>(user)->take() ? std::realloc(old, size) : nullptr;
}
// Frees are never counted or refused.
void budget_free(void*, void* p) { std::free(p); }
// Silences MuPDF's warning and error callbacks, so the starved runs print nothing.
void quiet(void*, const char*) {}

class StarvedPage {
public:
    // The allocator context points at the `budget` member, which is still unlimited here, so
    // opening the document and loading the page cannot be starved.
    explicit StarvedPage(const std::string& content) {
        alloc_ = fz_alloc_context{&budget, budget_malloc, budget_realloc, budget_free};
        ctx_ = fz_new_context(&alloc_, nullptr, FZ_STORE_DEFAULT);
        fz_set_warning_callback(ctx_, quiet, nullptr);
        fz_set_error_callback(ctx_, quiet, nullptr);
        test::PdfWriter writer;
        path_ = dir_.write("page.pdf", test::build_document(writer, {test::PageSpec{content, "", "", "[0 0 200 200]"}}));
        const char* path = path_.c_str();
        // `doc_` and `page_` are assigned inside fz_try. fz_var keeps their values reliable across
        // the longjmp to fz_catch.
        fz_var(doc_);
        fz_var(page_);
        fz_try(ctx_) {
            fz_register_document_handlers(ctx_);
            doc_ = fz_open_document(ctx_, path);
            page_ = fz_load_page(ctx_, doc_, 0);
        }
        fz_catch(ctx_) mu::throw_caught(ctx_);
    }
    // The page is dropped before its document, and both before the context that allocated them.
    // The budget member is still alive during these calls.
    ~StarvedPage() {
        fz_drop_page(ctx_, page_);
        fz_drop_document(ctx_, doc_);
        fz_drop_context(ctx_);
    }
    fz_context* ctx() const { return ctx_; }
    fz_page* page() const { return page_; }

    // Public so a test can set `left` and read `used` between replays.
    Budget budget;

private:
    test::TempDir dir_;
    std::filesystem::path path_;
    fz_alloc_context alloc_{};
    fz_context* ctx_ = nullptr;
    fz_document* doc_ = nullptr;
    fz_page* page_ = nullptr;
};

// Only the replay is starved: MuPDF (with FreeType) does not survive running
// out of memory while it interprets a page, which the worker's isolation covers.
TEST(PageGeometryMemory, MuPdfRunningOutDuringTheReplayGivesOutOfMemoryOrPdfError) {
    StarvedPage starved(DENSE_PAGE);
    fz_context* ctx = starved.ctx();
    const mu::DisplayList list = mu::load_display_list(ctx, starved.page());
    const fz_rect box = fz_make_rect(0, 0, 200, 200);
    const auto replay = [&] {
        Geometry g;
        g.blocks = mu::extract_text_blocks(ctx, list.get(), box);
        g.drawings = mu::collect_drawings(ctx, list.get());
        return g;
    };
    // One unlimited replay counts how many allocations a full run needs. Every budget below that
    // count then fails at a different point.
    starved.budget.used = 0;
    const Geometry full = replay();
    const long needed = starved.budget.used;
    ASSERT_GT(needed, 0);
    int out_of_memory = 0;
    // Every starved run must end in OutOfMemory or PdfError. Any other exception, or a crash,
    // fails the test.
    for (long n = 0; n < needed; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation budget " << n);
        starved.budget.left = n;
        try {
            replay();
        } catch (const OutOfMemory&) {
            ++out_of_memory;
        } catch (const PdfError&) {
        }
        // The limit is lifted after each try, so the next iteration and the final check run
        // unstarved.
        starved.budget.left = -1;
    }
    EXPECT_GT(out_of_memory, 0);
    // An unlimited replay after all the failures still finds as many drawings, so no failure left
    // shared state broken.
    EXPECT_EQ(replay().drawings.size(), full.drawings.size());
}

TEST(PageGeometryMemory, OurAllocationsFailingGiveBadAlloc) {
    StarvedPage starved(DENSE_PAGE);
    // Counts only operator new calls made from here on, during one full geometry_of.
    g_new_count = 0;
    const Geometry full = geometry_of(starved.ctx(), starved.page());
    const long needed = g_new_count;
    ASSERT_GT(needed, 0);
    int failures = 0;
    for (long n = 0; n < needed; ++n) {
        SCOPED_TRACE(testing::Message() << "operator new budget " << n);
        // Set after SCOPED_TRACE, so the trace's own allocations are not taken from the budget.
        g_new_budget = n;
        try {
            geometry_of(starved.ctx(), starved.page());
        } catch (const std::bad_alloc&) {
            ++failures;
        }
        g_new_budget = -1;
    }
    EXPECT_EQ(failures, needed);  // every one of them is reported, none absorbed
    const Geometry again = geometry_of(starved.ctx(), starved.page());
    EXPECT_EQ(again.drawings.size(), full.drawings.size());
    EXPECT_EQ(again.blocks.size(), full.blocks.size());
}

}  // namespace
}  // namespace lumivex
