// Page pictures in the window: the worker's pictures of a check, the view
// that shows them, and the console lines that lead to them.

#include "trevalo_gui/page_view.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <filesystem>

#include "gui_test_support.h"
#include "support/pdf_writer.h"

namespace lumivex::gui::page_view_test {
namespace {

// The head line the check prints for text covered by an object. Console lines are found by exact
// match with it, and the index's "head" field holds the same text.
const QString COVERED_HEAD = QStringLiteral("[!] Nalezen skryt\u00fd text (zakryt\u00fd objektem):");
// Pure red, the colour of finding outlines in the worker's page pictures.
const QColor FINDING_RED(230, 0, 0);

// The real document whose view is saved for a look: one page of an
// encyclopedia article with text covered by shapes.
constexpr char CORPUS_DOCUMENT[] = "pdfjs-pdfjs_wikipedia.pdf";
// The same text as COVERED_HEAD, kept apart for the corpus test.
const QString CORPUS_FINDING_HEAD = QStringLiteral("[!] Nalezen skryt\u00fd text (zakryt\u00fd objektem):");

// Three 200 x 200 point pages: a clean one, then two whose black text lies
// under a blue box painted after it.
std::string covered_document() {
    lumivex::test::PdfWriter writer;
    // Draws the word at (20, 100), then fills a blue rectangle from (10, 90), 150 wide and 40
    // high. The box covers x 10 to 160 and y 90 to 130, so it hides the word.
    const std::string covered = "BT /F1 10 Tf 20 100 Td (tajne) Tj ET 0 0 1 rg 10 90 150 40 re f";
    // Each entry is one page: its content stream, two empty fields and its media box.
    return lumivex::test::build_document(writer, {{"BT /F1 10 Tf 20 150 Td (Obsah) Tj ET", "", "", "[0 0 200 200]"},
                                         {covered, "", "", "[0 0 200 200]"},
                                         {covered, "", "", "[0 0 200 200]"}});
}

// One page with visible text only, so the check finds nothing.
std::string clean_document() {
    lumivex::test::PdfWriter writer;
    return lumivex::test::build_document(writer, {{"BT /F1 10 Tf 20 150 Td (Obsah) Tj ET", "", "", "[0 0 200 200]"}});
}

// Reads a JSON array [x1, y1, x2, y2] as two corners; for example [20, 95, 45, 105] gives a 25 x
// 10 rect at (20, 95).
QRectF rect_of(const QJsonValue& value) {
    const QJsonArray a = value.toArray();
    return QRectF(QPointF(a[0].toDouble(), a[1].toDouble()), QPointF(a[2].toDouble(), a[3].toDouble()));
}

class PageView : public ::testing::Test {
protected:
    void SetUp() override {
        test::app();
        recorder = std::make_shared<test::Recorder>();
        window = std::make_unique<LumivexApp>(test::options_for(recorder));
        // The window is shown so the visibility checks on the button and the view mean something.
        window->show();
    }

    // Runs one check of `bytes` (saved as `name`) and waits for its end.
    void check(const std::string& name, const std::string& bytes) {
        // Writes the file into the temp folder and queues its path as the recorder's next choice,
        // so select_file takes it without a dialog. The check has ended once the run button is
        // enabled again.
        recorder->next_choice = QString::fromStdString(dir.write(name, bytes).string());
        window->select_file();
        window->btn_run->click();
        ASSERT_TRUE(test::wait_until([&] { return window->btn_run->isEnabled(); }));
    }

    QJsonObject index() const {
        // The index lies in the folder the pictures object reports for the latest check. A missing
        // file fails the test and yields an empty object.
        QFile file(QDir(window->pictures->folder()).filePath(QStringLiteral("findings.json")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // The console line `text` (the `nth` such line), or an invalid block.
    QTextBlock console_block(const QString& text, int nth = 0) const {
        for (QTextBlock block = window->output->document()->begin(); block.isValid(); block = block.next())
            if (block.text() == text && nth-- == 0) return block;
        return {};
    }

    // A mouse click on the middle of the line's first character.
    void click_line(const QTextBlock& block) {
        // The cursor goes to the block's start and is scrolled into view, so the click point lies
        // inside the viewport. The 4 pixel shift lands on the first character.
        QTextCursor cursor(block);
        window->output->setTextCursor(cursor);
        window->output->ensureCursorVisible();
        const QPoint pos = window->output->cursorRect(cursor).center() + QPoint(4, 0);
        QWidget* viewport = window->output->viewport();
        const QPointF global = viewport->mapToGlobal(QPointF(pos));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        // The events go to the viewport, where QPlainTextEdit receives its mouse input.
        QApplication::sendEvent(viewport, &press);
        QApplication::sendEvent(viewport, &release);
        QApplication::processEvents();
    }

    // Sends only a key press, then processes the events it causes.
    void key(QWidget* target, int code) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QApplication::processEvents();
    }

    // The view as a picture, laid out and painted.
    QImage grab_canvas() const {
        gui::PageView* view = window->pictures->view();
        // Posted layout requests are delivered first, so the canvas has its final geometry before
        // grab paints it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return view->canvas()->grab().toImage();
    }

    lumivex::test::TempDir dir;
    std::shared_ptr<test::Recorder> recorder;
    std::unique_ptr<LumivexApp> window;
};

// Only pages with findings get a picture: clean page 1 has no page-1.png, covered page 3 has one.
// Finding "1" lies on page 2.
TEST_F(PageView, CoveredSpanGivesAPictureOfItsPage) {
    check("zakryty.pdf", covered_document());
    ASSERT_TRUE(window->pictures->pictures().has_value());
    EXPECT_TRUE(window->pictures->button()->isVisible());
    EXPECT_EQ(window->pictures->button()->text(), QStringLiteral("Zobrazit n\u00e1lezy"));
    const QDir folder(window->pictures->folder());
    EXPECT_FALSE(folder.exists(QStringLiteral("page-1.png")));
    EXPECT_TRUE(folder.exists(QStringLiteral("page-3.png")));

    const QJsonObject finding = index()[QStringLiteral("findings")].toObject()[QStringLiteral("1")].toObject();
    EXPECT_EQ(finding[QStringLiteral("page")].toInt(), 2);
    EXPECT_EQ(finding[QStringLiteral("kind")].toString(), QStringLiteral("covered"));
    EXPECT_EQ(finding[QStringLiteral("head")].toString(), COVERED_HEAD);
    // "tajne" at 10 points from x 20 on the baseline 100 points above the
    // bottom of a 200 point page.
    const QRectF rect = rect_of(finding[QStringLiteral("rect")]);
    EXPECT_NEAR(rect.left(), 20, 0.5);
    EXPECT_NEAR(rect.bottom(), 102, 2);
    EXPECT_GT(rect.width(), 15);

    // The red outline left of the text in the page's picture: 5 pixels per point.
    const QImage picture(folder.filePath(QStringLiteral("page-2.png")));
    // A 200 point page at 5 pixels per point gives 1000 x 1000.
    ASSERT_EQ(picture.size(), QSize(1000, 1000));
    // A left edge of 20 points maps to pixel 100. Two pixels further left, at x 98 and the rect's
    // middle height, must be the outline's red.
    EXPECT_EQ(picture.pixelColor(static_cast<int>(std::floor(rect.left() * 5)) - 2,
                                 static_cast<int>(rect.center().y() * 5)),
              FINDING_RED);
}

TEST_F(PageView, ClickingTheFindingLineShowsItsPageWithTheBox) {
    check("zakryty.pdf", covered_document());
    // nth 1 picks the second covered head, which belongs to finding 2 on page 3.
    const QTextBlock second = console_block(COVERED_HEAD, 1);
    ASSERT_TRUE(second.isValid());
    click_line(second);

    gui::PageView* view = window->pictures->view();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->current_page(), 3);
    EXPECT_EQ(view->current_finding(), 2);
    // The title gives the page and the finding's place among all findings, "(2 z 2)" for the
    // second of two.
    EXPECT_EQ(view->title_label()->text(), QStringLiteral("Strana 3  (2 z 2)"));
    EXPECT_EQ(view->finding_label()->text(), QStringLiteral("2: ") + COVERED_HEAD + QStringLiteral(" \u201etajne\u201c"));

    // Where the finding's rectangle lands in the view, worked out from the
    // index: page points -> picture pixels -> the canvas.
    const QJsonObject root = index();
    const QJsonObject page = root[QStringLiteral("pages")].toObject()[QStringLiteral("3")].toObject();
    const QRectF area = rect_of(page[QStringLiteral("area")]);
    const double scale = page[QStringLiteral("scale")].toDouble();
    const QRectF rect =
        rect_of(root[QStringLiteral("findings")].toObject()[QStringLiteral("2")].toObject()[QStringLiteral("rect")]);
    const QRectF target = view->canvas()->picture_target();
    // s turns picture pixels into canvas units: the target's width over the picture's width from
    // the index. A 1000 pixel picture drawn 500 wide gives s 0.5. A rect 20 points right of the
    // area's left edge at scale 5 then lands 50 units right of target.x().
    const double s = target.width() / page[QStringLiteral("width")].toDouble();
    // Offsets are measured from the page area's corner, because the picture covers that area
    // rather than the whole page.
    const QRectF expected(target.x() + (rect.left() - area.left()) * scale * s,
                          target.y() + (rect.top() - area.top()) * scale * s, rect.width() * scale * s,
                          rect.height() * scale * s);

    // The highlight surrounds the rectangle closely, in the accent colour.
    const QRectF outline = view->canvas()->highlight_outline();
    ASSERT_FALSE(outline.isEmpty());
    // The outline must contain the expected rect, with less than 15 units to spare on the left and
    // on the right.
    EXPECT_TRUE(outline.contains(expected));
    EXPECT_LT(expected.left() - outline.left(), 15);
    EXPECT_LT(outline.right() - expected.right(), 15);
    const QImage shown = grab_canvas();
    // The grab is in device pixels, so canvas coordinates are multiplied by the ratio before a
    // pixel is read.
    const double dpr = shown.devicePixelRatio();
    const QColor accent{QLatin1String(COLOR_ACCENT)};
    EXPECT_EQ(shown.pixelColor(static_cast<int>(outline.left() * dpr), static_cast<int>(expected.center().y() * dpr)),
              accent);
    EXPECT_EQ(shown.pixelColor(static_cast<int>(expected.center().x() * dpr), static_cast<int>(outline.top() * dpr)),
              accent);

    // The finding's detail line leads to it too.
    view->close();
    // The detail line under the first finding opens that finding: page 2, finding 1.
    click_line(console_block(QStringLiteral("    Text: 'tajne'"), 0));
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->current_page(), 2);
    EXPECT_EQ(view->current_finding(), 1);

    // A line that is not a finding opens nothing new.
    view->close();
    // A separator line matches no finding, so the closed view stays closed.
    click_line(console_block(QStringLiteral("--------------------")));
    EXPECT_FALSE(view->isVisible());
}

TEST_F(PageView, ArrowsMoveBetweenPagesAndEscapeCloses) {
    check("zakryty.pdf", covered_document());
    // The findings button opens the view at the first page with a picture (2) with no finding
    // chosen, so no highlight is drawn.
    window->pictures->button()->click();
    gui::PageView* view = window->pictures->view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->current_page(), 2);
    EXPECT_EQ(view->current_finding(), std::nullopt);
    EXPECT_TRUE(view->canvas()->highlight_outline().isEmpty());
    key(view, Qt::Key_Right);
    EXPECT_EQ(view->current_page(), 3);
    // Right at the last page (3) stays there.
    key(view, Qt::Key_Right);
    EXPECT_EQ(view->current_page(), 3);
    key(view, Qt::Key_Left);
    EXPECT_EQ(view->current_page(), 2);
    EXPECT_FALSE(view->canvas()->picture().isNull());
    key(view, Qt::Key_Escape);
    EXPECT_FALSE(view->isVisible());
}

TEST_F(PageView, CleanDocumentOffersNoPictures) {
    // A clean check leaves an empty folder, no pictures and a hidden button, and open_view then
    // creates no view.
    check("cisty.pdf", clean_document());
    EXPECT_FALSE(window->pictures->pictures().has_value());
    EXPECT_FALSE(window->pictures->button()->isVisible());
    EXPECT_TRUE(QDir(window->pictures->folder()).isEmpty());
    window->pictures->open_view();
    EXPECT_EQ(window->pictures->view(), nullptr);
}

TEST_F(PageView, SecondCheckRemovesTheFirstChecksFolder) {
    check("zakryty.pdf", covered_document());
    // Each check gets a new folder and deletes the one before it.
    const QString first = window->pictures->folder();
    ASSERT_TRUE(QDir(first).exists(QStringLiteral("findings.json")));
    check("cisty.pdf", clean_document());
    const QString second = window->pictures->folder();
    EXPECT_NE(first, second);
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo::exists(second));
    EXPECT_FALSE(window->pictures->button()->isVisible());

    // The first check's lines lead nowhere now.
    click_line(console_block(COVERED_HEAD));
    EXPECT_EQ(window->pictures->view(), nullptr);

    // Closing the window removes the last folder too.
    window->close();
    EXPECT_FALSE(QFileInfo::exists(second));
}

TEST_F(PageView, PicturesAreReadWithASizeCap) {
    const QString path = QString::fromStdString((dir.path() / "wide.png").string());
    QImage wide(5000, 100, QImage::Format_RGB32);
    wide.fill(Qt::white);
    ASSERT_TRUE(wide.save(path));
    // A 5000 x 100 picture is scaled down until its width is PICTURE_MAX_SIDE, and its height
    // shrinks in proportion.
    const QImage read = load_page_picture(path);
    EXPECT_EQ(read.width(), PICTURE_MAX_SIDE);
    EXPECT_LE(read.height(), 82);
    // A missing file and a file that is not a picture both give a null image.
    EXPECT_TRUE(load_page_picture(QString::fromStdString((dir.path() / "missing.png").string())).isNull());
    const QString junk = QString::fromStdString(dir.write("junk.png", "not a picture").string());
    EXPECT_TRUE(load_page_picture(junk).isNull());
}

TEST_F(PageView, IndexThatIsNotAsExpectedOffersNoPictures) {
    const QString folder = QString::fromStdString(dir.path().string());
    // Each case is an index that read_finding_pictures must refuse: no file, cut-off JSON, no
    // pages, a page file reaching outside the folder with "..", a page key that is no number, or a
    // file longer than FINDINGS_INDEX_MAX_BYTES (the padding alone reaches the limit).
    const struct {
        const char* name;
        std::string index;
    } cases[] = {
        {"no index", ""},
        {"not JSON", "{\"pages\": "},
        {"no pages", "{\"pages\": {}, \"findings\": {}}"},
        {"a file outside the folder", "{\"pages\": {\"1\": {\"file\": \"../page-1.png\"}}}"},
        {"a page that is no number", "{\"pages\": {\"x\": {\"file\": \"page-1.png\"}}}"},
        {"too large", "{\"pages\": {\"1\": {\"file\": \"page-1.png\"}}, \"pad\": \"" +
                          std::string(FINDINGS_INDEX_MAX_BYTES, 'x') + "\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed before each case, so "no index" finds none and no case inherits the previous
        // one's file.
        std::filesystem::remove(dir.path() / "findings.json");
        if (!c.index.empty()) dir.write("findings.json", c.index);
        EXPECT_FALSE(read_finding_pictures(folder).has_value());
    }
    // A valid page is read even when its only finding is refused, because the finding's rect has
    // three numbers.
    dir.write("findings.json", "{\"pages\": {\"1\": {\"file\": \"page-1.png\", \"width\": 500}}, "
                               "\"findings\": {\"1\": {\"page\": 1, \"rect\": [1, 2, 3]}}}");
    const auto pictures = read_finding_pictures(folder);
    ASSERT_TRUE(pictures.has_value());
    EXPECT_EQ(pictures->pages.at(1).width, 500);
    EXPECT_TRUE(pictures->findings.empty());  // a rectangle needs four numbers
}

TEST_F(PageView, ScreenshotOfACorpusDocument) {
    // The corpus is looked for beside the source folder; the test is skipped when the document is
    // absent.
    const std::filesystem::path corpus = std::filesystem::path(LUMIVEX_SOURCE_DIR) / ".." / "shared" / "corpus" / "real";
    const std::filesystem::path document = std::filesystem::weakly_canonical(corpus / CORPUS_DOCUMENT);
    if (!std::filesystem::exists(document)) GTEST_SKIP() << "no corpus at " << corpus;
    recorder->next_choice = QString::fromStdString(document.string());
    window->select_file();
    window->btn_run->click();
    ASSERT_TRUE(test::wait_until([&] { return window->btn_run->isEnabled(); }));
    ASSERT_TRUE(window->pictures->pictures().has_value()) << window->output->toPlainText().toStdString();

    // The build folder is the parent of the folder holding the program.
    const QDir build_dir(QFileInfo(QStringLiteral(LUMIVEX_EXE)).dir().filePath(QStringLiteral("..")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QString window_path = QDir::cleanPath(build_dir.filePath(QStringLiteral("page_view_window.png")));
    EXPECT_TRUE(window->grab().save(window_path)) << window_path.toStdString();

    const QTextBlock line = console_block(CORPUS_FINDING_HEAD);
    ASSERT_TRUE(line.isValid());
    click_line(line);
    gui::PageView* view = window->pictures->view();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isVisible());
    // The view is resized before the grab, so the saved picture is always 820 x 1000.
    view->resize(820, 1000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QString path = QDir::cleanPath(build_dir.filePath(QStringLiteral("page_view_corpus.png")));
    EXPECT_TRUE(view->grab().save(path)) << path.toStdString();
}

}  // namespace
}  // namespace lumivex::gui::page_view_test

int main(int argc, char** argv) { lumivex::gui::test::run_all_tests(argc, argv); }
