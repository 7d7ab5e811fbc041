// A worker run becomes one verdict: the launcher's own verdict line for a
// time-out or a crash, the JSON report for a worker that ended by itself;
// and the two output forms of one file.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "launcher/fake_worker_texts.h"
#include "trevalo_scan/scan_outcome.h"
#include "trevalo_scan/scan_output.h"

namespace lumivex::scan {
namespace {

// Builds the result of a worker that exited on its own with the given status and output. timed_out
// keeps its default value.
WorkerResult finished(int exit_code, std::string_view out) {
    WorkerResult result;
    result.exit_code = exit_code;
    result.stdout = std::string(out);
    return result;
}

// Only timed_out is set and exit_code is left unset, which the JSON tests expect to appear as
// null.
WorkerResult timed_out() {
    WorkerResult result;
    result.timed_out = true;
    return result;
}

// One worker run, paired with the verdict, finding count and reason that classify_run must produce
// from it. findings is empty whenever no report was believed.
struct ClassifyCase {
    const char* name;
    WorkerResult result;
    Verdict verdict;
    std::optional<int> findings;
    std::string reason;
};

std::vector<ClassifyCase> classify_cases() {
    using namespace fake_worker;
    // This reason is used whenever the output cannot be taken as a report. When the status is
    // nonzero, the exit-code reason follows it after a single space.
    const std::string unreadable = "[!] Worker nevydal čitelnou zprávu ve formátu JSON.";
    // These cases pin down the rules. A report is believed only when its verdict agrees with the
    // status: clean with 0, found or error with 1. Every other run is suspicious and has no
    // finding count. Status 0 without a usable report gives only the unreadable reason, while a
    // nonzero or negative status also names the code. A time-out reason carries the limit passed
    // to classify_run, here 7.
    return {
        {"clean", finished(0, JSON_CLEAN), Verdict::clean, 0, ""},
        {"found", finished(1, JSON_FOUND), Verdict::suspicious, 2, ""},
        {"error", finished(1, JSON_ERROR), Verdict::error, 0, "Chyba při otevírání PDF: cannot open file"},
        {"time_out", timed_out(), Verdict::suspicious, std::nullopt,
         "[!] Analýza prekrocila casovy limit worker procesu (7 s). Dokument oznacen jako podezrely."},
        {"killed", finished(-9, ""), Verdict::suspicious, std::nullopt,
         "[!] Worker nahlasil podezrely obsah nebo chybu (exit code -9)."},
        {"usage", finished(2, ""), Verdict::suspicious, std::nullopt,
         "[!] Worker nahlasil podezrely obsah nebo chybu (exit code 2)."},
        {"no_status", WorkerResult{}, Verdict::suspicious, std::nullopt,
         "[!] Worker ukoncen bez navratoveho kodu – neocekavany stav."},
        {"text_report", finished(1, REPORT_FOUND), Verdict::suspicious, std::nullopt,
         unreadable + " [!] Worker nahlasil podezrely obsah nebo chybu (exit code 1)."},
        {"empty_clean", finished(0, ""), Verdict::suspicious, std::nullopt, unreadable},
        // A report that contradicts the exit status is not believed.
        {"clean_report_status_1", finished(1, JSON_CLEAN), Verdict::suspicious, std::nullopt,
         unreadable + " [!] Worker nahlasil podezrely obsah nebo chybu (exit code 1)."},
        {"found_report_status_0", finished(0, JSON_FOUND), Verdict::suspicious, std::nullopt, unreadable},
        {"unknown_verdict", finished(0, R"({"verdict":"fine"})"), Verdict::suspicious, std::nullopt, unreadable},
    };
}

class ClassifyTest : public testing::TestWithParam<ClassifyCase> {};

TEST_P(ClassifyTest, GivesVerdictCountAndReason) {
    const ClassifyCase& c = GetParam();
    // The limit of 7 is what makes the time_out reason read "(7 s)". The path is passed through
    // unchanged.
    const FileOutcome outcome = classify_run("a.pdf", c.result, 7);
    EXPECT_EQ(outcome.path, "a.pdf");
    EXPECT_EQ(outcome.verdict, c.verdict);
    EXPECT_EQ(outcome.findings, c.findings);
    EXPECT_EQ(outcome.reason, c.reason);
    // The raw facts of the run, the time-out flag and the exit code, are carried into the outcome
    // whatever the verdict is.
    EXPECT_EQ(outcome.timed_out, c.result.timed_out);
    EXPECT_EQ(outcome.exit_code, c.result.exit_code);
}

INSTANTIATE_TEST_SUITE_P(Runs, ClassifyTest, testing::ValuesIn(classify_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LaunchFailure, IsAnErrorWithTheMessage) {
    // A worker that could not be started is an error rather than suspicious, and it has no finding
    // count. Its reason is a fixed prefix followed by the system message.
    const FileOutcome outcome = launch_failure("x.pdf", "No such file or directory");
    EXPECT_EQ(outcome.verdict, Verdict::error);
    EXPECT_EQ(outcome.reason, "Doslo k chybe pri spousteni worker procesu: No such file or directory");
    EXPECT_FALSE(outcome.findings);
}

// Fields are joined by tabs and spaces in the path are kept. The count is "-" when findings is
// empty, and the reason field is left off entirely when the reason is empty, so clean and found
// lines have only three fields.
TEST(TextLine, VerdictPathCountAndReasonSeparatedByTabs) {
    FileOutcome outcome = classify_run("dir/b c.pdf", finished(1, fake_worker::JSON_FOUND), 10);
    EXPECT_EQ(text_line(outcome), "podezřelý\tdir/b c.pdf\t2");
    outcome = classify_run("a.pdf", finished(0, fake_worker::JSON_CLEAN), 10);
    EXPECT_EQ(text_line(outcome), "čistý\ta.pdf\t0");
    outcome = classify_run("a.pdf", timed_out(), 10);
    EXPECT_EQ(text_line(outcome), "podezřelý\ta.pdf\t-\t[!] Analýza prekrocila casovy limit worker procesu (10 s). "
                                  "Dokument oznacen jako podezrely.");
    outcome = classify_run("a.pdf", finished(1, fake_worker::JSON_ERROR), 10);
    // An error taken from a report keeps its count of 0 and shows the report's own message as the
    // fourth field.
    EXPECT_EQ(text_line(outcome), "chyba\ta.pdf\t0\tChyba při otevírání PDF: cannot open file");
}

TEST(JsonLine, OneParseableObjectWithTheReport) {
    FileOutcome outcome = classify_run("dir/b.pdf", finished(1, fake_worker::JSON_FOUND), 10);
    // seconds is set by hand after classification, so the written value can be checked exactly.
    outcome.seconds = 0.5;
    const std::string line = json_line(outcome);
    // Each outcome must be a single line, because readers of this output parse it one line at a
    // time.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    const auto object = nlohmann::json::parse(line);
    EXPECT_EQ(object["path"], "dir/b.pdf");
    EXPECT_EQ(object["verdict"], "suspicious");
    EXPECT_EQ(object["findings"], 2);
    EXPECT_EQ(object["notices"], 1);
    // An empty reason is written as null, not as "".
    EXPECT_TRUE(object["reason"].is_null());
    EXPECT_EQ(object["exit_code"], 1);
    EXPECT_EQ(object["timed_out"], false);
    EXPECT_EQ(object["seconds"], 0.5);
    // The worker's whole report is nested under "report", and the counts above are taken from it.
    EXPECT_EQ(object["report"]["findings"][0]["kind"], "tiny_font");
}

TEST(JsonLine, TimeOutHasNoCountsAndAReason) {
    const auto object = nlohmann::json::parse(json_line(classify_run("a.pdf", timed_out(), 10)));
    EXPECT_EQ(object["verdict"], "suspicious");
    // Without a believed report, findings, exit_code and report are all null rather than zero.
    EXPECT_TRUE(object["findings"].is_null());
    EXPECT_TRUE(object["exit_code"].is_null());
    EXPECT_TRUE(object["report"].is_null());
    EXPECT_EQ(object["timed_out"], true);
    EXPECT_EQ(object["reason"],
              "[!] Analýza prekrocila casovy limit worker procesu (10 s). Dokument oznacen jako podezrely.");
}

TEST(JsonLine, BytesThatAreNotUtf8InAPathStayParseable) {
    FileOutcome outcome = classify_run("a\xff.pdf", finished(0, fake_worker::JSON_CLEAN), 10);
    const auto object = nlohmann::json::parse(json_line(outcome));
    // The invalid byte 0xFF is replaced by U+FFFD, whose UTF-8 bytes are EF BF BD. The line
    // therefore stays valid JSON, but the path in it no longer matches the file's name byte for
    // byte.
    EXPECT_EQ(object["path"], "a\xef\xbf\xbd.pdf");
}

TEST(Summary, CountsEveryKindAndTheInterruption) {
    ScanTotals totals;
    totals.total = 5;
    totals.done = 4;
    totals.clean = 2;
    totals.suspicious = 1;
    totals.errors = 1;
    // 1250 ms is shown with one decimal as "1.2 s".
    EXPECT_EQ(summary_line(totals, std::chrono::milliseconds(1250), ""),
              "Zkontrolováno 4 z 5 souborů: čistých 2, podezřelých 1, s chybou 1; čas 1.2 s.");
    // The unusable-paths part appears only when its count is nonzero. It is absent from the first
    // summary and added at the end of the counts in the second.
    totals.input_problems = 2;
    // A non-empty signal name puts an interruption sentence in front of the counts.
    EXPECT_EQ(summary_line(totals, std::chrono::seconds(3), "SIGINT"),
              "Kontrola přerušena (SIGINT). Zkontrolováno 4 z 5 souborů: čistých 2, podezřelých 1, s chybou 1, "
              "nepoužitelných cest 2; čas 3.0 s.");
    // Progress shows done out of total, then only the suspicious and error counts; the clean count
    // is left out.
    EXPECT_EQ(progress_text(totals, std::chrono::seconds(12)), "[4/5] podezřelých: 1, chyb: 1, 12.0 s");
}

}  // namespace
}  // namespace lumivex::scan
