// The console's colours: every line of an analysis text gets the tag of its
// prefix, read back here from the colours of the inserted characters.

#include "trevalo_gui/console.h"

#include <gtest/gtest.h>

#include <QScrollBar>

#include "gui_test_support.h"
#include "trevalo_gui/console_tags.h"

namespace lumivex::gui {
namespace {

using Tag = ConsoleTag;

// Turns a tag into text so that a mismatch in EXPECT_STREQ prints readable names; a value outside
// the switch also reads as none.
const char* name(Tag tag) {
    switch (tag) {
        case Tag::warn: return "warn";
        case Tag::hidden: return "hidden";
        case Tag::none: break;
    }
    return "none";
}

struct Line {
    // Line ends inside text decide where the console splits lines, so each case gives the exact
    // bytes it tests.
    const char* text;  // UTF-8, with its own line end
    Tag tag;
};

struct TaggingCase {
    const char* what;
    std::vector<Line> lines;
};

const TaggingCase CASES[] = {
    {"blanks and a tab before [!] keep the line warn and stay in the console",
     {{"  \t[!] Neviditelny text\n", Tag::warn}}},
    {"[!] followed by Text: is warn, the first rule wins", {{"[!] Text: 'x'\n", Tag::warn}}},
    {"detail lines", {{"    Text: 'skryto'\n", Tag::hidden}, {"    Hodnota: 'pole'\n", Tag::hidden},
                      {"        Obsah (textov\xC4\x9B):\n", Tag::hidden}}},
    {"Text without the colon right after it is untagged",
     {{"Textova vrstva\n", Tag::none}, {"Text : x\n", Tag::none}, {"text: x\n", Tag::none}}},
    {"a value over several lines colours only its first line",
     {{"    Text: 'prvni\n", Tag::hidden}, {"druhy\n", Tag::none}, {"[!] treti'\n", Tag::warn}}},
    {"CR LF ends one line", {{"[!] a\r\n", Tag::warn}, {"Text: b\r\n", Tag::hidden}, {"c\r\n", Tag::none}}},
    {"form feed and U+2028 split a line",
     {{"[!] a\x0c", Tag::warn}, {"Text: b\xE2\x80\xA8", Tag::hidden}, {"c\n", Tag::none}}},
    {"the other line ends",
     {{"INFO: a\x0b", Tag::warn}, {"b\x1c", Tag::none}, {"Text: c\x1d", Tag::hidden}, {"d\x1e", Tag::none},
      {"[!] e\xC2\x85", Tag::warn}, {"f\xE2\x80\xA9", Tag::none}, {"Hodnota: g\r", Tag::hidden}, {"h", Tag::none}}},
    {"verdicts and the stderr heading",
     {{"Anal\xC3\xBDza dokon\xC4\x8D" "ena \xE2\x80\x93 worker nenahlasil zadny podezrely obsah.\n", Tag::none},
      {"[Diagnostika worker procesu (stderr)]:\n", Tag::none},
      {"[!] Worker nahlasil podezrely obsah nebo chybu (exit code 1).\n", Tag::warn},
      {"[!] Anal\xC3\xBDza prekrocila casovy limit worker procesu (10 s). Dokument oznacen jako podezrely.\n",
       Tag::warn}}},
    {"INFO: notices look like findings", {{"INFO: Dokument obsahuje JavaScript.\n", Tag::warn}}},
    {"error lines of the worker stay untagged, the verdict after them is warn",
     {{"Chyba: soubor neexistuje: /tmp/x.pdf\n", Tag::none}, {"\n", Tag::none},
      {"[!] Worker nahlasil podezrely obsah nebo chybu (exit code 1).\n", Tag::warn}}},
    {"a last line without a line end", {{"[!] bez konce", Tag::warn}}},
    {"leading U+3000 and U+00A0 are white space, U+200B is not",
     {{"\xE3\x80\x80\xC2\xA0[!] a\n", Tag::warn}, {"\xE2\x80\x8B[!] b\n", Tag::none}}},
};

// What the console should hold for `lines`: every character with its tag.
// Qt keeps LF, CR, CR LF and U+2029 as block ends, the rest as characters.
std::vector<test::ConsoleChar> expected_chars(const std::vector<Line>& lines) {
    // The result has one entry per character of the joined text, so its size can be compared with
    // the console directly.
    std::vector<test::ConsoleChar> chars;
    for (const Line& line : lines) {
        const QString text = QString::fromUtf8(line.text);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar ch = text[i];
            // The CR of a CR LF pair is skipped, so the pair yields one block end, as Qt stores
            // it.
            if (ch == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) continue;
            // A block end carries no tag here; the test compares only its character and the break
            // flag.
            if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QChar::ParagraphSeparator)
                chars.push_back({QLatin1Char('\n'), Tag::none, true});
            else
                chars.push_back({ch, line.tag, false});
        }
    }
    return chars;
}

class ConsoleTagging : public ::testing::Test {
protected:
    void SetUp() override {
        test::app();
        // Each test gets a fresh window whose options report into their own Recorder; clear_output
        // drops whatever the window wrote on start.
        window = std::make_unique<LumivexApp>(test::options_for(std::make_shared<test::Recorder>()));
        window->clear_output();
    }
    std::unique_ptr<LumivexApp> window;
};

TEST_F(ConsoleTagging, EachLineGetsTheTagOfItsPrefix) {
    for (const TaggingCase& c : CASES) {
        SCOPED_TRACE(c.what);
        // Cleared per case so the character positions compared below start at the console's first
        // character.
        window->clear_output();
        std::string text;
        // Lines are joined into one text so the console itself must find the line ends and tags,
        // as it does with real worker output.
        for (const Line& line : c.lines) text += line.text;
        window->_append_analysis_output(QString::fromUtf8(text));

        const std::vector<test::ConsoleChar> actual = test::console_chars(window->output);
        const std::vector<test::ConsoleChar> expected = expected_chars(c.lines);
        // A size mismatch stops the case at once, since the loop below would index past the end of
        // one of the vectors.
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            SCOPED_TRACE("character " + std::to_string(i));
            EXPECT_EQ(actual[i].ch, expected[i].ch);
            EXPECT_EQ(actual[i].is_break, expected[i].is_break);
            if (!expected[i].is_break) {
                EXPECT_STREQ(name(actual[i].tag), name(expected[i].tag));
            }
        }
        EXPECT_TRUE(window->output->isReadOnly());
    }
}

TEST_F(ConsoleTagging, EmptyTextInsertsNothingAndStillShowsTheEnd) {
    // 300 lines give the scroll bar a range, so the position checks below have something to show.
    window->_append_line(QString(QStringLiteral("radek\n")).repeated(300));
    QScrollBar* bar = window->output->verticalScrollBar();
    // Scrolling to the top first means reaching the maximum can only come from the empty append.
    bar->setValue(0);
    const QString before = window->output->document()->toPlainText();
    window->_append_analysis_output(QString());
    EXPECT_EQ(window->output->document()->toPlainText(), before);
    EXPECT_GT(bar->maximum(), 0);
    // Even an empty append must leave the view at the bottom.
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(window->output->isReadOnly());
}

TEST_F(ConsoleTagging, PlainAppendIsNeverTagged) {
    // The same prefixes that the analysis path tags stay untagged when written through
    // _append_line.
    window->_append_line(QStringLiteral("[!] not a finding here\n    Text: 'x'\n"));
    for (const test::ConsoleChar& c : test::console_chars(window->output)) EXPECT_EQ(c.tag, Tag::none);
}

TEST(ConsoleRuns, NeighbouringLinesWithOneTagShareARun) {
    const std::string text = "[!] a\nINFO: b\n    Text: c\nd\ne";
    const std::vector<TaggedRun> runs = tag_runs(text);
    // Lines with the same tag next to each other merge: the two warn lines form one run, and d
    // plus the unterminated e form the none run, giving three runs.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].tag, Tag::warn);
    EXPECT_EQ(runs[0].text, "[!] a\nINFO: b\n");
    EXPECT_EQ(runs[1].tag, Tag::hidden);
    EXPECT_EQ(runs[2].tag, Tag::none);
    EXPECT_EQ(runs[2].text, "d\ne");
    // An empty text gives no runs rather than one empty run.
    EXPECT_TRUE(tag_runs("").empty());
}

}  // namespace
}  // namespace lumivex::gui

// Startup and running of the tests are left to the shared support code.
int main(int argc, char** argv) { lumivex::gui::test::run_all_tests(argc, argv); }
