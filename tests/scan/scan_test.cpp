// Scan mode end to end against the fake worker: one line per file in
// completion order, the summary, the exit statuses, hanging and crashing
// workers, the path sources, and a stop by signal that leaves no worker
// behind.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/pdf_writer.h"
#include "support/run_program.h"

namespace lumivex {
namespace {

namespace fs = std::filesystem;
using test::RunResult;

using test::TempDir;

/// Creates a file that begins like a PDF and returns its path.
std::string pdf_file(const TempDir& dir, const std::string& relative) {
    // Later tests put a prefix such as "json-clean:" before each file name. The expected lines
    // show that the fake worker chooses how to behave from that prefix.
    return dir.write(relative, "%PDF-1.4\n").string();
}

// Runs the harness with the fake worker as its worker executable, followed by the scan arguments.
// input, when given, is fed to the program's standard input.
RunResult scan(const std::vector<std::string>& args, const std::optional<std::string>& input = std::nullopt) {
    std::vector<std::string> argv = {SCAN_HARNESS_EXE, FAKE_WORKER_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::run_program(argv, input);
}

// Splits on '\n' only, so a final newline does not produce an empty last element.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

/// The result lines (all but the summary), sorted: completion order varies.
std::vector<std::string> result_lines(const std::string& out) {
    // The last line is taken to be the summary and dropped. Sorting by bytes puts "chyba" before
    // "podezřelý", and "čistý" last because its first byte is above ASCII.
    std::vector<std::string> lines = lines_of(out);
    if (!lines.empty()) lines.pop_back();
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::string summary_of(const std::string& out) {
    const auto lines = lines_of(out);
    // Empty output gives "", which the prefix checks then fail to match.
    return lines.empty() ? std::string() : lines.back();
}

const std::string TIMEOUT_1 =
    "[!] Analýza prekrocila casovy limit worker procesu (1 s). Dokument oznacen jako podezrely.";

TEST(Scan, OneLinePerFileAndASummary) {
    const TempDir dir;
    const std::string clean = pdf_file(dir, "json-clean:1.pdf");
    const std::string found = pdf_file(dir, "sub/json-found:2.PDF");
    const std::string error = pdf_file(dir, "json-error:3.pdf");
    pdf_file(dir, "json-found:notes.txt");
    // Three PDFs run on two jobs. notes.txt is skipped by its extension even though it carries a
    // worker prefix.
    const RunResult r = scan({"--jobs", "2", dir.path().string()});
    // Any suspicious or erroneous file makes the status 1. Nothing reaches standard error because
    // every path yields files.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(result_lines(r.out), (std::vector<std::string>{
                                       "chyba\t" + error + "\t0\tChyba při otevírání PDF: cannot open file",
                                       "podezřelý\t" + found + "\t2",
                                       "čistý\t" + clean + "\t0",
                                   }));
    // rfind with position 0 checks only a prefix, since the elapsed time at the end of the summary
    // varies.
    EXPECT_EQ(summary_of(r.out).rfind("Zkontrolováno 3 z 3 souborů: čistých 1, podezřelých 1, s chybou 1; čas ", 0),
              0u)
        << r.out;
}

TEST(Scan, AllCleanEndsWithZero) {
    const TempDir dir;
    pdf_file(dir, "json-clean:a.pdf");
    pdf_file(dir, "json-clean:b.PDF");
    const RunResult r = scan({dir.path().string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(result_lines(r.out).size(), 2u);
}

TEST(Scan, HangingAndCrashingWorkersGiveOneSuspiciousLineEach) {
    const TempDir dir;
    const std::string hang = pdf_file(dir, "hang:1.pdf");
    const std::string killed = pdf_file(dir, "signal:2.pdf");
    const std::string clean = pdf_file(dir, "json-clean:3.pdf");
    const std::string garbled = pdf_file(dir, "json-garbled:4.pdf");
    // --timeout 1 bounds the hanging worker. With two jobs it holds one slot while the other files
    // go on.
    const RunResult r = scan({"--timeout", "1", "--jobs", "2", dir.path().string()});
    EXPECT_EQ(r.status, 1);
    // The hang gives the time-out reason, garbled output with status 1 gives both reasons, and a
    // worker killed by a signal shows exit code -9 with no finding count.
    EXPECT_EQ(result_lines(r.out),
              (std::vector<std::string>{
                  "podezřelý\t" + hang + "\t-\t" + TIMEOUT_1,
                  "podezřelý\t" + garbled +
                      "\t-\t[!] Worker nevydal čitelnou zprávu ve formátu JSON. [!] Worker nahlasil podezrely obsah "
                      "nebo chybu (exit code 1).",
                  "podezřelý\t" + killed + "\t-\t[!] Worker nahlasil podezrely obsah nebo chybu (exit code -9).",
                  "čistý\t" + clean + "\t0",
              }));
}

TEST(Scan, JsonLinesParseOneByOne) {
    const TempDir dir;
    pdf_file(dir, "json-clean:1.pdf");
    pdf_file(dir, "json-found:2.pdf");
    const std::string hang = pdf_file(dir, "hang:3.pdf");
    // In JSON mode, standard output holds only the three result lines.
    const RunResult r = scan({"--json", "--timeout", "1", dir.path().string()});
    EXPECT_EQ(r.status, 1);
    const auto lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    int suspicious = 0;
    for (const std::string& line : lines) {
        const auto object = nlohmann::json::parse(line);
        ASSERT_TRUE(object.is_object());
        if (object["path"] == hang) {
            EXPECT_EQ(object["verdict"], "suspicious");
            EXPECT_EQ(object["timed_out"], true);
            EXPECT_EQ(object["reason"], TIMEOUT_1);
        }
        if (object["verdict"] == "suspicious") ++suspicious;
    }
    // Two are suspicious: the found file and the hung one. The clean file is not.
    EXPECT_EQ(suspicious, 2);
    // The summary goes to the error stream, so standard output is JSON only.
    EXPECT_NE(r.err.find("Zkontrolováno 3 z 3 souborů"), std::string::npos) << r.err;
}

TEST(Scan, FilesFromStandardInput) {
    const TempDir dir;
    const std::string a = pdf_file(dir, "list/json-clean:a.pdf");
    const std::string b = pdf_file(dir, "json-found:b.pdf");
    const std::string folder = dir.path().string() + "/list";
    // The list mixes a CRLF line end, a blank line and a folder. The folder is expanded to its
    // PDFs just like a path argument.
    const RunResult r = scan({"--files-from", "-"}, b + "\r\n\n" + folder + "\n");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(result_lines(r.out), (std::vector<std::string>{"podezřelý\t" + b + "\t2", "čistý\t" + a + "\t0"}));
}

TEST(Scan, FilesFromAFileTogetherWithPaths) {
    const TempDir dir;
    const std::string a = pdf_file(dir, "json-clean:a.pdf");
    const std::string b = pdf_file(dir, "json-clean:b.pdf");
    const std::string list = dir.path().string() + "/list.txt";
    std::ofstream(list) << a << "\n";
    // --files-from can be combined with path arguments, and files from both sources are scanned.
    const RunResult r = scan({"--files-from", list, b});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(result_lines(r.out).size(), 2u);
}

TEST(Scan, UnreadablePathsAreNamedAndTheRestIsChecked) {
    const TempDir dir;
    const std::string a = pdf_file(dir, "json-clean:a.pdf");
    const std::string missing = dir.path().string() + "/missing.pdf";
    const std::string through = a + "/x.pdf";
    const std::string list = dir.path().string() + "/no-list.txt";
    // The --files-from failure is reported first even though it comes last on the command line;
    // the path problems follow in argument order.
    const RunResult r = scan({missing, a, through, "--files-from", list});
    // Unusable paths make the status 1 even when every file that was checked is clean.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(result_lines(r.out), std::vector<std::string>{"čistý\t" + a + "\t0"});
    EXPECT_EQ(r.err, "lumivex scan: --files-from " + list + ": soubor nelze otevřít (No such file or directory)\n" +
                         "lumivex scan: " + missing + ": cesta neexistuje\n" + "lumivex scan: " + through +
                         ": cestu nelze číst (Not a directory)\n");
    // Three paths are counted as unusable: the missing file, the path through a file, and the list
    // that cannot be opened.
    EXPECT_NE(summary_of(r.out).find("nepoužitelných cest 3"), std::string::npos) << r.out;
}

TEST(Scan, FolderWithoutPdfs) {
    const TempDir dir;
    pdf_file(dir, "notes.txt");
    const RunResult r = scan({dir.path().string()});
    EXPECT_EQ(r.status, 1);
    // The folder problem is followed by a second message, because nothing is left to check. The
    // summary is still printed on standard output, with 0 of 0.
    EXPECT_EQ(r.err, "lumivex scan: " + dir.path().string() + ": ve složce není žádný soubor PDF\n" +
                         "lumivex scan: žádný soubor PDF ke kontrole\n");
    EXPECT_EQ(lines_of(r.out).size(), 1u);
    EXPECT_EQ(summary_of(r.out).rfind("Zkontrolováno 0 z 0 souborů", 0), 0u) << r.out;
}

TEST(Scan, EmptyListFromStandardInput) {
    // An empty list names no path, so only the nothing-to-check message appears.
    const RunResult r = scan({"--files-from", "-"}, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "lumivex scan: žádný soubor PDF ke kontrole\n");
}

class ScanUsageTest : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(ScanUsageTest, EndsWithTwoAndNothingOnStandardOutput) {
    const RunResult r = scan(GetParam());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("usage: lumivex scan", 0), 0u) << r.err;
}

// The bad command lines are: no paths, --json without paths, zero or non-numeric jobs, a zero
// timeout, a negative memory limit, an option without its value, and an unknown option.
INSTANTIATE_TEST_SUITE_P(BadCommandLines, ScanUsageTest,
                         testing::Values(std::vector<std::string>{}, std::vector<std::string>{"--json"},
                                         std::vector<std::string>{"--jobs", "0", "a.pdf"},
                                         std::vector<std::string>{"--jobs", "two", "a.pdf"},
                                         std::vector<std::string>{"--timeout", "0", "a.pdf"},
                                         std::vector<std::string>{"--mem-limit-mb", "-1", "a.pdf"},
                                         std::vector<std::string>{"--files-from"},
                                         std::vector<std::string>{"--frobnicate", "a.pdf"}));

TEST(Scan, HelpEndsWithZero) {
    const RunResult r = scan({"--help"});
    EXPECT_EQ(r.status, 0);
    // Help goes to standard output and ends with status 0, unlike a usage error.
    EXPECT_NE(r.out.find("--files-from"), std::string::npos) << r.out;
}

// ---------------------------------------------------------------------------
// The real program: `lumivex scan` with its own worker.

TEST(Scan, RealWorkerCountsFindings) {
    const TempDir dir;
    test::PdfWriter clean_writer;
    const std::string clean = dir.path().string() + "/cisty.pdf";
    // A page with ordinary 12-point text, which should give no finding.
    std::ofstream(clean) << test::build_document(clean_writer, {{"BT /F1 12 Tf 72 700 Td (Dobry den) Tj ET"}});
    test::PdfWriter hidden_writer;
    const std::string hidden = dir.path().string() + "/skryty.PDF";
    std::ofstream(hidden) << test::build_document(
        hidden_writer, {{"BT /F1 0.5 Tf 72 700 Td (drobny) Tj ET\nBT 3 Tr /F1 12 Tf 72 600 Td (neviditelny) Tj ET"}});
    const std::string empty = dir.path().string() + "/prazdny.pdf";
    // An empty file cannot be opened as a PDF, which gives an error line.
    std::ofstream(empty) << "";

    // The real program runs its own worker rather than the fake one.
    const RunResult r = test::run_program({LUMIVEX_EXE, "scan", "--jobs", "2", dir.path().string()});
    EXPECT_EQ(r.status, 1) << r.err;
    const auto lines = result_lines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    // Only the prefix is pinned; the text after it is not checked.
    EXPECT_EQ(lines[0].rfind("chyba\t" + empty + "\t0\tChyba při otevírání PDF: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "podezřelý\t" + hidden + "\t2");
    EXPECT_EQ(lines[2], "čistý\t" + clean + "\t0");

    const RunResult json = test::run_program({LUMIVEX_EXE, "scan", "--json", clean});
    EXPECT_EQ(json.status, 0) << json.err;
    const auto object = nlohmann::json::parse(lines_of(json.out).at(0));
    EXPECT_EQ(object["verdict"], "clean");
    // The report names the file exactly as it was given on the command line.
    EXPECT_EQ(object["report"]["file"], clean);
}

// ---------------------------------------------------------------------------
// A stop by signal: every worker ends at once and none is left behind.

/// Children of `parent` that are alive (zombies not counted).
std::vector<pid_t> living_children(pid_t parent) {
    std::vector<pid_t> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Only directories with purely numeric names are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto close = text.rfind(')');
        // A process that exited between listing and reading gives empty text and is skipped.
        if (close == std::string::npos) continue;
        // The command name in parentheses may itself contain spaces or ')', so parsing starts
        // after the last ')'. Skipping ") " leaves text such as "S 1234 ...", from which the state
        // and the parent pid are read.
        std::istringstream rest(text.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        // Zombies are excluded, because a worker that has exited but not yet been reaped still has
        // a /proc entry.
        if (ppid == parent && state != 'Z') children.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return children;
}

bool alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    // A reaped process has no stat file, so the text is empty and the result is false. A zombie
    // with state 'Z' also counts as not alive.
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The expected status is 128 plus the signal number: 130 for SIGINT and 143 for SIGTERM.
struct StopCase {
    int signal_number;
    int status;
    const char* name;
};

class ScanStopTest : public testing::TestWithParam<StopCase> {};

TEST_P(ScanStopTest, EndsEveryWorkerAndStillSumsUp) {
    const TempDir dir;
    pdf_file(dir, "json-clean:0.pdf");
    // One clean file finishes, while the four "silent" files keep their workers busy. The
    // 60-second limit keeps those workers from timing out during the test.
    for (int i = 1; i <= 4; ++i) pdf_file(dir, "silent:" + std::to_string(i) + ".pdf");
    const std::string out_path = dir.path().string() + "/out.txt";
    const std::string err_path = dir.path().string() + "/err.txt";

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // In the child, standard output and error go to files that the parent reads after waitpid.
    // _exit(127) runs only if exec fails, and skips the test framework's exit handlers.
    if (pid == 0) {
        ::dup2(::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        ::dup2(::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        ::execl(SCAN_HARNESS_EXE, SCAN_HARNESS_EXE, FAKE_WORKER_EXE, "--jobs", "2", "--timeout", "60",
                dir.path().string().c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Both slots end up held by workers that never finish on their own.
    std::vector<pid_t> workers;
    // Polls every 10 ms, up to 1000 times, until both job slots hold a worker.
    for (int tries = 0; tries < 1000 && workers.size() < 2; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        workers = living_children(pid);
    }
    ASSERT_EQ(workers.size(), 2u);
    // Waiting and listing again means the two workers recorded are silent ones still holding their
    // slots, not the clean worker that was about to end.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    workers = living_children(pid);
    ASSERT_EQ(workers.size(), 2u);

    // Only the scan process receives the signal, so ending the workers is up to the scan itself.
    ASSERT_EQ(::kill(pid, GetParam().signal_number), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The scan must exit normally with the expected status instead of being killed by the signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), GetParam().status);
    for (const pid_t worker : workers) EXPECT_FALSE(alive(worker)) << "worker " << worker << " left behind";

    const std::string out = read_file(out_path);
    const std::string signal_name = GetParam().name;
    // Only the clean file counts as checked, "1 of 5"; the interrupted silent files are not
    // counted.
    EXPECT_EQ(summary_of(out).rfind("Kontrola přerušena (" + signal_name + "). Zkontrolováno 1 z 5 souborů", 0), 0u)
        << out << read_file(err_path);
    EXPECT_EQ(lines_of(out).size(), 2u) << out;  // the clean file, then the summary
}

// Each instance is named after its signal, so a failure shows which signal broke.
INSTANTIATE_TEST_SUITE_P(Signals, ScanStopTest,
                         testing::Values(StopCase{SIGINT, 130, "SIGINT"}, StopCase{SIGTERM, 143, "SIGTERM"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumivex
