// The driver's findings and notices as records: kinds, pages and boxes.

#include "trevalo_pdf/driver.h"

#include <gtest/gtest.h>

#include "support/collecting_sink.h"
#include "support/pdf_writer.h"

namespace lumivex::test {
namespace {

using testing_support::CollectingSink;
using Kinds = std::vector<std::string>;

// Page 1 shows only plain text. Page 2 holds a 0.5 pt line, a mode-3 line, a note, a filled text
// field and a graphics state with ca 0.01, and the Info dictionary has a title, so each check has
// something to report.
TEST(DriverRecords, EveryCheckHandsOverItsKindPageAndBox) {
    PdfWriter writer;
    const int note = writer.add("<< /Type /Annot /Subtype /Text /Rect [10 40 30 60] /Contents (poznamka) >>");
    const int field = writer.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (jmeno) /Rect [50 50 150 70] /V (Jan) >>");
    const int gs = writer.add("<< /Type /ExtGState /ca 0.01 >>");
    const std::string annots = "/Annots [" + ref(note) + " " + ref(field) + "]";
    TempDir dir;
    const std::string path =
        dir.write("zaznamy.pdf",
                  build_document(writer,
                                 {{"BT /F1 10 Tf 20 100 Td (viditelny) Tj ET"},
                                  {"BT /F1 0.5 Tf 20 100 Td (drobny) Tj ET 3 Tr BT /F1 10 Tf 20 50 Td (skryty) Tj ET",
                                   annots, "/ExtGState << /GS0 " + ref(gs) + " >>"}},
                                 "", "/Info << /Title (Nazev) >>"))
            .string();

    CollectingSink sink;
    // The result is true, and the sink saw the file name and both pages before finishing.
    EXPECT_TRUE(analyze_pdf_the_correct_way(path, sink, AnalysisOptions{false}));
    EXPECT_EQ(sink.file_name, "zaznamy.pdf");
    EXPECT_EQ(sink.pages, (std::vector<int>{1, 2}));
    EXPECT_EQ(sink.finished_with, true);
    // The page 0 metadata notice comes first, then page 2's findings; page 1 adds none.
    EXPECT_EQ(sink.kinds(),
              (Kinds{"metadata", "annotation_text", "form_value", "low_alpha", "render_mode_3", "tiny_font"}));

    const Finding& metadata = sink.records[0];
    EXPECT_FALSE(metadata.is_finding());
    EXPECT_EQ(metadata.page, 0);
    EXPECT_EQ(metadata.details, (std::vector<std::string>{"    title: Nazev"}));

    const Finding& annotation = sink.records[1];
    EXPECT_EQ(annotation.page, 2);
    EXPECT_EQ(annotation.text, "poznamka");
    // Display coordinates: y runs down from the top of the 792 pt page. A note
    // is drawn as an icon a little inside its /Rect.
    ASSERT_TRUE(annotation.rect);
    EXPECT_NEAR(annotation.rect->x0, 10, 2);
    // The top edge 60 becomes 792 - 60 = 732.
    EXPECT_NEAR(annotation.rect->y0, 792 - 60, 2);
    EXPECT_NEAR(annotation.rect->x1, 30, 2);
    EXPECT_NEAR(annotation.rect->y1, 792 - 40, 2);

    const Finding& form = sink.records[2];
    EXPECT_EQ(form.text, "Jan");
    EXPECT_EQ(form.details.size(), 2u);
    ASSERT_TRUE(form.rect);
    // The widget box is flipped exactly: y 50..70 becomes 722..742.
    EXPECT_EQ(*form.rect, (Rect{50, 792 - 70, 150, 792 - 50}));

    EXPECT_EQ(sink.records[4].text, "skryty");
    EXPECT_FALSE(sink.records[4].rect) << "the content scanners know no position";
    // Record 5, the tiny_font finding, does carry a box.
    EXPECT_TRUE(sink.records[5].rect);
}

TEST(DriverRecords, EarlyErrorsAreAllTheSinkGets) {
    CollectingSink sink;
    // A missing file still returns true; the message goes to early_errors alone, and finished_with
    // keeps its initial value.
    EXPECT_TRUE(analyze_pdf_the_correct_way("/nonexistent/x.pdf", sink));
    EXPECT_EQ(sink.early_errors, (std::vector<std::string>{"Chyba: Soubor '/nonexistent/x.pdf' neexistuje."}));
    EXPECT_TRUE(sink.records.empty());
    EXPECT_FALSE(sink.finished_with);
}

}  // namespace
}  // namespace lumivex::test
