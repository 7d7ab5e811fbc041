// Where the page lookup can find a page, read from the page tree.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/pdf_writer.h"
#include "trevalo_pdf/errors.h"
#include "trevalo_pdf/mupdf/context.h"
#include "trevalo_pdf/mupdf/document.h"

namespace lumivex {
namespace {

// A minimal leaf page with a media box, reused for every page object in the cases.
const std::string PAGE = "<< /Type /Page /MediaBox [0 0 100 100] >>";

// A document whose catalog is object 1 with /Pages 2 0 R; `bodies` are
// objects 2, 3, … in order.
std::string tree_document(const std::vector<std::string>& bodies) {
    test::PdfWriter writer;
    const int catalog = writer.add("<< /Type /Catalog /Pages 2 0 R >>");
    for (const std::string& body : bodies) writer.add(body);
    // `add` returns each object's number, and `build` makes the catalog the root.
    return writer.build(catalog);
}

// `places` is the exact list page_tree_places must return for the document's page count.
struct TreeCase {
    const char* name;
    std::vector<std::string> bodies;
    std::vector<int> places;
    std::vector<int> loaded;  // the indices MuPDF loads
};

TEST(PageTreePlaces, EveryPageTheLookupFindsIsListed) {
    // Counts in the tree are not trusted, so only real leaves produce places. In "count 5, three
    // pages" the list stops at 2. In "an inner node twice" the repeated node yields pages 0..3. In
    // "root without kids" the list is empty. Kids that are not inner nodes count as pages, even a
    // font or a missing object.
    const TreeCase cases[] = {
        {"honest tree", {"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", PAGE, PAGE}, {0, 1}, {0, 1}},
        {"root count far too high", {"<< /Type /Pages /Kids [3 0 R] /Count 9999999999 >>", PAGE}, {0}, {0}},
        {"count 5, three pages", {"<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 5 >>", PAGE, PAGE, PAGE},
         {0, 1, 2}, {0, 1, 2}},
        // Index 1000 skips the inner node's claimed 1000 pages and finds object 5.
        {"page behind an inner node's lying count",
         {"<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2000 >>", "<< /Type /Pages /Kids [4 0 R] /Count 1000 >>",
          PAGE, PAGE},
         {0, 1000}, {0, 1000}},
        {"inner node without a type: kids and no media box",
         {"<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 3 >>", "<< /Kids [4 0 R] /Count 2 >>", PAGE, PAGE},
         {0, 2}, {0, 2}},
        {"kids with a media box make a page",
         {"<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 3 >>", "<< /Kids [4 0 R] /MediaBox [0 0 10 10] >>", PAGE,
          PAGE},
         {0, 1}, {0, 1}},
        {"a kid of another type is taken for a page",
         {"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", "<< /Type /Font >>", PAGE}, {0, 1}, {0, 1}},
        {"a missing kid is taken for a page", {"<< /Type /Pages /Kids [3 0 R 99 0 R] /Count 2 >>", PAGE}, {0, 1}, {0, 1}},
        // A negative count moves the later kids back: object 6 is found at index 0.
        {"negative count",
         {"<< /Type /Pages /Kids [3 0 R 5 0 R 6 0 R] /Count 10 >>", "<< /Type /Pages /Kids [4 0 R] /Count -1 >>",
          PAGE, PAGE, PAGE},
         {0}, {0}},
        {"kids back to the root",
         {"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 10000 >>", PAGE,
          "<< /Type /Pages /Kids [2 0 R] /Count 5000 >>"},
         {0}, {0}},
        {"kids in a circle below the root",
         {"<< /Type /Pages /Kids [3 0 R] /Count 500 >>", "<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 500 >>", PAGE,
          "<< /Type /Pages /Kids [3 0 R] /Count 400 >>"},
         {0}, {0}},
        {"the same page twice", {"<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>", PAGE}, {0, 1}, {0, 1}},
        {"an inner node twice",
         {"<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 4 >>", "<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 2 >>", PAGE,
          PAGE},
         {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"an inner node without kids",
         {"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 300 >>", "<< /Type /Pages /Kids [] /Count 200 >>", PAGE},
         {200}, {200}},
        {"root without kids", {"<< /Type /Pages /Count 300 >>"}, {}, {}},
    };
    // One context serves every case, while each case gets its own temp dir and document.
    const mu::Context context;
    for (const TreeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDir dir;
        const mu::Document doc = mu::Document::open(context, dir.write("tree.pdf", tree_document(c.bodies)).string());
        // The page count as MuPDF reports it bounds which indices may be listed.
        const int page_count = doc.count_pages();
        const std::optional<std::vector<int>> places = doc.page_tree_places(page_count);
        ASSERT_TRUE(places);
        EXPECT_EQ(*places, c.places);
        // MuPDF itself agrees: no index outside the list loads.
        std::vector<int> loaded;
        // The cap keeps the loop short when a tree claims huge counts; every expected index here
        // is below 3000.
        for (int index = 0; index < std::min(page_count, 3000); ++index) {
            try {
                doc.load_page(index);
            } catch (const PdfError&) {
                continue;
            }
            loaded.push_back(index);
        }
        // std::includes needs both lists sorted. `loaded` is ascending by construction, and every
        // loaded index must appear among the places.
        EXPECT_TRUE(std::includes(places->begin(), places->end(), loaded.begin(), loaded.end()));
        EXPECT_EQ(loaded, c.loaded);
    }
}

TEST(PageTreePlaces, ATreeTooDeepToWalkGivesNoList) {
    // 300 nested inner nodes, each claiming one page, above a single page.
    std::vector<std::string> bodies;
    const int depth = 300;
    // Node i is object 2 + i and points to object 3 + i, so the last node, object 301, points to
    // the page at object 302.
    for (int i = 0; i < depth; ++i)
        bodies.push_back("<< /Type /Pages /Kids [" + test::ref(3 + i) + "] /Count 1 >>");
    bodies.push_back(PAGE);
    const mu::Context context;
    const test::TempDir dir;
    const mu::Document doc = mu::Document::open(context, dir.write("deep.pdf", tree_document(bodies)).string());
    // Too deep to walk gives no list at all, yet MuPDF itself still loads page 0.
    EXPECT_FALSE(doc.page_tree_places(doc.count_pages()));
    EXPECT_NO_THROW(doc.load_page(0));
}

TEST(PageTreePlaces, OnlyIndicesBelowTheCountAreListed) {
    const mu::Context context;
    const test::TempDir dir;
    const mu::Document doc = mu::Document::open(
        context, dir.write("short.pdf", tree_document({"<< /Type /Pages /Kids [3 0 R 3 0 R 3 0 R] /Count 2 >>", PAGE}))
                     .string());
    // Three kids all name the same page, but a count limit of 2 lists only indices 0 and 1. A
    // limit of 0 gives an empty list rather than no list.
    EXPECT_EQ(doc.page_tree_places(2), (std::vector<int>{0, 1}));
    EXPECT_EQ(doc.page_tree_places(0), std::vector<int>{});
}

}  // namespace
}  // namespace lumivex
