// The launcher against real child processes: a fake worker that plays every
// outcome (clean, findings, escaped failure, usage error, crash, hang,
// floods), checked byte for byte through the composed console text, and one
// run of the real program in worker mode.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "launcher/fake_worker_texts.h"
#include "support/pdf_writer.h"
#include "trevalo_pdf/launcher.h"

namespace lumivex {
namespace {

using namespace std::string_literals;
using namespace fake_worker;

// CLEAN follows a zero status without a time-out, and CUT_LINE follows each stream the collector
// cut. They are spelled out exactly because every console check compares whole texts.
const std::string CLEAN = "Analýza dokončena – worker nenahlasil zadny podezrely obsah.";
const std::string HEADING = "[Diagnostika worker procesu (stderr)]:";
const std::string CUT_LINE = "[!] Výstup worker procesu byl zkrácen (limit 8 MiB).";

// Used for any non-zero status, including the negative signal number the launcher reports after a
// signal, e.g. exit_line(-9) for the SIGKILL case.
std::string exit_line(int code) {
    return "[!] Worker nahlasil podezrely obsah nebo chybu (exit code " + std::to_string(code) + ").";
}

std::string timeout_line(int seconds) {
    return "[!] Analýza prekrocila casovy limit worker procesu (" + std::to_string(seconds) +
           " s). Dokument oznacen jako podezrely.";
}

// The fake worker takes its mode from the path's text before the first ':', so "echo:x.pdf"
// selects echo. Leaving memory_limit_mb empty passes no --mem-limit-mb at all (see
// BuildsTheWorkerCommandLine).
WorkerResult run_fake(const std::string& path, int timeout_seconds,
                      std::optional<int> memory_limit_mb = std::nullopt) {
    return analyze_pdf_in_subprocess(path, timeout_seconds, memory_limit_mb, FAKE_WORKER_EXE);
}

/// True when this process has no child left, neither running nor a zombie.
bool no_child_left() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

// ---------------------------------------------------------------------------
// Every outcome of the worker, through the real launcher and the composition.

struct OutcomeCase {
    // Passed as the path, so it is also the fake worker's mode; "exit=255" makes it exit with that
    // status.
    const char* mode;
    int timeout_seconds;
    bool timed_out;
    // Empty when the run timed out; -9 when the worker killed itself with SIGKILL.
    std::optional<int> exit_code;
    std::string stdout_text;
    std::string stderr_text;
    std::string console;
};

// The console layout these rows fix: stdout plus one added line end, then, if stderr is not blank,
// HEADING, stderr and one added line end, then the verdict line. A blank stdout leaves only its
// line end. The crlf mode's pieces join to "a\r\nb\r\r\nc\rd\r\n\r\ne\r", which converts to the
// crlf text.
std::vector<OutcomeCase> outcome_cases() {
    const std::string partial(REPORT_PARTIAL);
    const std::string crlf = "a\nb\n\nc\nd\n\ne\n";
    return {
        {"clean", 10, false, 0, std::string(REPORT_CLEAN), "", std::string(REPORT_CLEAN) + "\n" + CLEAN + "\n"},
        {"found", 10, false, 1, std::string(REPORT_FOUND), "", std::string(REPORT_FOUND) + "\n" + exit_line(1) + "\n"},
        {"escaped", 10, false, 1, partial, std::string(DIAGNOSTIC),
         partial + "\n" + HEADING + "\n" + std::string(DIAGNOSTIC) + "\n" + exit_line(1) + "\n"},
        {"usage", 10, false, 2, "", std::string(USAGE),
         "\n" + HEADING + "\n" + std::string(USAGE) + "\n" + exit_line(2) + "\n"},
        {"signal", 10, false, -9, partial, "", partial + "\n" + exit_line(-9) + "\n"},
        {"hang", 2, true, std::nullopt, partial, std::string(WARNING),
         partial + "\n" + HEADING + "\n" + std::string(WARNING) + "\n" + timeout_line(2) + "\n"},
        {"silent", 1, true, std::nullopt, "", "", "\n" + timeout_line(1) + "\n"},
        {"blank", 10, false, 0, " \t\n\n\u3000\u00a0\n", "\x1c\x1f \n", "\n" + CLEAN + "\n"},
        {"no-newline", 10, false, 1, "--- Analýza PDF: test.pdf ---\nChyba bez konce řádku", "",
         "--- Analýza PDF: test.pdf ---\nChyba bez konce řádku\n" + exit_line(1) + "\n"},
        {"clean-stderr", 10, false, 0, std::string(REPORT_CLEAN), std::string(WARNING),
         std::string(REPORT_CLEAN) + "\n" + HEADING + "\n" + std::string(WARNING) + "\n" + CLEAN + "\n"},
        {"exit=255", 10, false, 255, "", "", "\n" + exit_line(255) + "\n"},
        {"crlf", 10, false, 0, crlf, crlf, crlf + "\n" + HEADING + "\n" + crlf + "\n" + CLEAN + "\n"},
    };
}

// Each row also requires the worker to be reaped, including after a signal or a kill at the time
// limit.
TEST(Launcher, EveryWorkerOutcomeGivesItsConsoleText) {
    for (const auto& c : outcome_cases()) {
        SCOPED_TRACE(c.mode);
        const WorkerResult result = run_fake(c.mode, c.timeout_seconds);
        EXPECT_EQ(result.timed_out, c.timed_out);
        EXPECT_EQ(result.exit_code, c.exit_code);
        EXPECT_EQ(result.stdout, c.stdout_text);
        EXPECT_EQ(result.stderr, c.stderr_text);
        EXPECT_FALSE(result.stdout_truncated);
        EXPECT_FALSE(result.stderr_truncated);
        EXPECT_EQ(compose_console_text(result, c.timeout_seconds), c.console);
        EXPECT_TRUE(no_child_left()) << "the worker was not reaped";
    }
}

// The 900 ms lower bound shows the 1 s limit was waited for, with slack for timer rounding, rather
// than the worker ending early.
TEST(Launcher, HangingWorkerIsKilledAtTheLimitNotAwaited) {
    const auto start = std::chrono::steady_clock::now();
    const WorkerResult result = run_fake("silent", 1);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(result.timed_out);
    // The fake worker would sleep for a minute; a loose bound shows it was
    // killed rather than waited for (speed itself is not measured here).
    EXPECT_GE(elapsed, std::chrono::milliseconds(900));
    EXPECT_LT(elapsed, std::chrono::seconds(30));
}

TEST(Launcher, KilledWorkerIsReapedAndGone) {
    // The worker prints its own pid before hanging. ECHILD from waitpid and a missing /proc entry
    // then show it was both killed and reaped, neither left running nor left a zombie.
    const WorkerResult result = run_fake("hang-pid", 1);
    ASSERT_TRUE(result.timed_out);
    ASSERT_EQ(result.stdout.rfind("pid=", 0), 0u) << result.stdout;
    const pid_t pid = std::stoi(result.stdout.substr(4));
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD) << "the worker is still our child (a zombie or alive)";
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid)));
    EXPECT_TRUE(no_child_left());
}

// A type of its own, so EXPECT_THROW proves it is the callback's exception that escapes, not some
// error of the launcher.
struct FailureWhileWaiting : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The callback runs repeatedly while the worker runs. Exactly 3 calls shows that the throw on the
// third call stops the run with no further calls. The 20 s bound is below both the 30 s limit and
// the hang mode's minute-long sleep, so the worker was killed, not awaited.
TEST(Launcher, FailureWhileAWorkerRunsEndsTheRunAndTheWorker) {
    // A worker that writes without pause keeps chunks arriving while the
    // run unwinds: ~QProcess reads them as it kills and reaps the worker, so
    // everything its slots use must still be alive (AddressSanitizer tells).
    for (const char* mode : {"flood", "hang", "silent"}) {
        SCOPED_TRACE(mode);
        int calls = 0;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_THROW(analyze_pdf_in_subprocess_watched(mode, 30, std::nullopt, FAKE_WORKER_EXE,
                                                       [&] {
                                                           if (++calls == 3) throw FailureWhileWaiting("selhani");
                                                       }),
                     FailureWhileWaiting);
        EXPECT_EQ(calls, 3);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "the worker was awaited";
        EXPECT_TRUE(no_child_left()) << "the worker was not reaped";
    }
}

TEST(Launcher, WatchedRunOfAFinishedWorkerIsTheUnwatchedResult) {
    // The crlf mode pauses 100 ms after each of its six pieces, so the watch callback gets at
    // least one call. The result must still equal the crlf row of the unwatched outcomes.
    int calls = 0;
    const WorkerResult result =
        analyze_pdf_in_subprocess_watched("crlf", 10, std::nullopt, FAKE_WORKER_EXE, [&] { ++calls; });
    EXPECT_GT(calls, 0) << "the worker pauses for half a second";
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.stdout, "a\nb\n\nc\nd\n\ne\n");
    EXPECT_EQ(result.stdout, result.stderr);
}

// ---------------------------------------------------------------------------
// The worker command line and what the worker inherits.

std::vector<std::string> lines_of(const std::string& text) {
    // Splits on '\n' only. Text after the last line end is dropped, and an empty string gives no
    // lines.
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The echo mode prints each argument after argv[0] on its own line, so the path with blanks and
// Czech letters must arrive as one unchanged argument. The limit is passed as written, even 0 or
// -1; only an empty optional leaves the option out.
TEST(Launcher, BuildsTheWorkerCommandLine) {
    const std::string path = "echo:/tmp/Přílohy k smlouvě/žádost č. 1 (kopie).pdf";
    struct Case {
        const char* name;
        std::optional<int> memory_limit_mb;
        std::vector<std::string> arguments;
    };
    const std::vector<Case> cases = {
        {"window's limit", 512, {"--worker", "--mem-limit-mb", "512", path}},
        {"no limit", std::nullopt, {"--worker", path}},
        {"zero limit", 0, {"--worker", "--mem-limit-mb", "0", path}},
        {"negative limit", -1, {"--worker", "--mem-limit-mb", "-1", path}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WorkerResult result = run_fake(path, 10, c.memory_limit_mb);
        ASSERT_EQ(result.exit_code, 0) << result.stderr;
        const auto lines = lines_of(result.stdout);
        ASSERT_GE(lines.size(), c.arguments.size());
        // Only the leading lines are compared, because echo goes on to print cwd, env and stdin.
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + c.arguments.size()), c.arguments);
    }
}

// The extra argument of analyze_pdf_in_subprocess must become "--pictures FOLDER", placed after
// any memory-limit pair and directly before the path.
TEST(Launcher, PassesThePicturesFolderBeforeThePath) {
    const std::string path = "echo:/tmp/dokument.pdf";
    const std::string folder = "/tmp/obrázky stran";
    const struct {
        const char* name;
        std::optional<int> memory_limit_mb;
        std::vector<std::string> arguments;
    } cases[] = {
        {"window's limit", 512, {"--worker", "--mem-limit-mb", "512", "--pictures", folder, path}},
        {"no limit", std::nullopt, {"--worker", "--pictures", folder, path}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WorkerResult result = analyze_pdf_in_subprocess(path, 10, c.memory_limit_mb, FAKE_WORKER_EXE, folder);
        ASSERT_EQ(result.exit_code, 0) << result.stderr;
        const auto lines = lines_of(result.stdout);
        ASSERT_GE(lines.size(), c.arguments.size());
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + c.arguments.size()), c.arguments);
    }
}

// Device and inode of this process's standard input, computed the same way the fake worker does.
// Equal values mean the worker got the same open file; "closed" when fstat fails.
std::string stdin_identity() {
    struct stat info {};
    if (::fstat(STDIN_FILENO, &info) != 0) return "closed";
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

// The pid in the directory name keeps test processes apart. The directory and variable are
// restored before any ASSERT, so an early return cannot leave the process in a removed directory.
TEST(Launcher, WorkerInheritsDirectoryEnvironmentAndStandardInput) {
    const auto old_dir = std::filesystem::current_path();
    const auto dir = std::filesystem::temp_directory_path() / ("lumivex launcher čeština " + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    ::setenv("FAKE_WORKER_PROBE", "hodnota s mezerou a háčky", 1);

    const WorkerResult result = run_fake("echo:x.pdf", 10);

    ::unsetenv("FAKE_WORKER_PROBE");
    std::filesystem::current_path(old_dir);
    std::filesystem::remove_all(dir);

    ASSERT_EQ(result.exit_code, 0) << result.stderr;
    EXPECT_EQ(result.stdout, "--worker\necho:x.pdf\ncwd=" + dir.string() +
                                 "\nenv=hodnota s mezerou a háčky\nstdin=" + stdin_identity() + "\n");
}

// ---------------------------------------------------------------------------
// Launch failures become the three-line error text.

TEST(Launcher, ExecutableThatCannotBeStartedGivesTheErrorText) {
    // Three executables that cannot be started. Each must make analyze_pdf_in_subprocess throw
    // LaunchError, and run_check_console_text must turn that same message into the three-line text
    // instead of throwing, with no child left behind.
    const auto dir = std::filesystem::temp_directory_path() / ("lumivex-launcher-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto not_executable = dir / "not-executable";
    std::ofstream(not_executable) << "plain text\n";
    std::filesystem::permissions(not_executable, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    struct Case {
        const char* name;
        std::string executable;
    };
    const std::vector<Case> cases = {
        {"missing file", (dir / "no such worker").string()},
        {"file without execute permission", not_executable.string()},
        {"directory", dir.string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string message;
        try {
            analyze_pdf_in_subprocess("clean", 10, 512, c.executable);
            ADD_FAILURE() << "no LaunchError";
        } catch (const LaunchError& error) {
            message = error.what();
        }
        EXPECT_FALSE(message.empty());
        EXPECT_EQ(run_check_console_text("clean", 10, 512, c.executable),
                  "Doslo k chybe pri spousteni worker procesu:\n" + message +
                      "\nZkontroluj, prosim, ze je trevalo_pdf aktualni a ze obsahuje funkci pro worker rezim.\n");
        EXPECT_TRUE(no_child_left());
    }
    std::filesystem::remove_all(dir);
}

TEST(Launcher, RunCheckConsoleTextComposesASuccessfulRun) {
    // For a worker that starts, run_check_console_text gives the same text that
    // compose_console_text would make from the result.
    EXPECT_EQ(run_check_console_text("found", 10, 512, FAKE_WORKER_EXE),
              std::string(REPORT_FOUND) + "\n" + exit_line(1) + "\n");
}

// ---------------------------------------------------------------------------
// Floods: no deadlock, bounded memory, the first 8 MiB kept.

/// The first 8 MiB of the flood, less the letter split at the limit.
std::string kept_flood() {
    // Cutting the flood at the 8 MiB limit leaves the lead byte 0xC5 of "š" as the last byte. The
    // collector drops that incomplete letter, so the kept text is one byte shorter than the limit.
    const std::string prefix = flood_prefix(WORKER_STREAM_LIMIT_BYTES);
    // The flood block is chosen so that the limit falls inside "š".
    EXPECT_EQ(static_cast<unsigned char>(prefix.back()), 0xC5);
    return prefix.substr(0, prefix.size() - 1);
}

// 10,000,000 bytes of stderr come before the only stdout line. If stderr were not drained while
// the worker runs, the worker would block on a full pipe and time out. EXPECT_TRUE on == keeps an
// 8 MiB string out of the failure message.
TEST(Launcher, ErrorStreamFloodBeforeAnyReportDoesNotDeadlock) {
    const WorkerResult result = run_fake("stderr-flood", 10);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.stdout, "hotovo\n");
    EXPECT_FALSE(result.stdout_truncated);
    EXPECT_TRUE(result.stderr_truncated);
    EXPECT_TRUE(result.stderr == kept_flood()) << "stderr differs from the first 8 MiB of the flood";
    EXPECT_TRUE(compose_console_text(result, 10) ==
                "hotovo\n\n" + HEADING + "\n" + kept_flood() + "\n" + CUT_LINE + "\n\n" + CLEAN + "\n");
}

// 3 MiB per stream, below the keep limit, written in interleaved 1000-byte pieces: both pipes must
// be read together for either to arrive whole.
TEST(Launcher, BothStreamsFullAtOnceArriveWhole) {
    const WorkerResult result = run_fake("both-streams", 10);
    EXPECT_EQ(result.exit_code, 0);
    const std::string expected = flood_prefix(BOTH_STREAMS_BYTES);
    EXPECT_TRUE(result.stdout == expected) << "stdout size " << result.stdout.size();
    EXPECT_TRUE(result.stderr == expected) << "stderr size " << result.stderr.size();
}

/// Peak resident memory of this process in KiB since the last reset.
long peak_rss_kib() {
    // The VmHWM line of /proc/self/status, in kB; -1 if the line is missing.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// The VmRSS line, the resident size now, in kB; -1 if missing.
long current_rss_kib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

TEST(Launcher, EndlessReportKeepsTheFirst8MiBWithBoundedMemory) {
    // Reset the peak so that it covers this run only.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = current_rss_kib();

    const WorkerResult result = run_fake("flood", 2);

    // Growth is the peak during the run minus the resident size before it, in whole MiB.
    const long growth_mib = (peak_rss_kib() - before) / 1024;
    RecordProperty("launcher_peak_growth_mib", std::to_string(growth_mib));
    // 8 MiB kept plus a pipe's worth in flight; a launcher that kept
    // everything would grow by hundreds of MiB in two seconds. (Under
    // AddressSanitizer freed chunks wait in its quarantine and count as
    // resident, so the figure says nothing there.)
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(growth_mib, 48) << "peak growth " << growth_mib << " MiB";
#endif

    EXPECT_TRUE(result.timed_out);
    // EXPECT_FALSE on the optional checks that it has no status at all, since the flood only ends
    // at the 2 s limit.
    EXPECT_FALSE(result.exit_code);
    EXPECT_TRUE(result.stdout_truncated);
    EXPECT_TRUE(result.stdout == kept_flood()) << "stdout size " << result.stdout.size();
    EXPECT_EQ(result.stderr, "");
    EXPECT_TRUE(compose_console_text(result, 2) == kept_flood() + "\n" + CUT_LINE + "\n\n" + timeout_line(2) + "\n");
    EXPECT_TRUE(no_child_left());
}

// ---------------------------------------------------------------------------
// Threads: the window runs the launcher on a plain detached thread, while
// its own thread holds the application object.

struct QtMessages {
    // Static, because Qt takes a plain function pointer as the handler. The mutex guards the list,
    // since launcher threads may log while the test thread reads it.
    static inline std::mutex mutex;
    static inline std::vector<std::string> seen;
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message) {
        std::lock_guard lock(mutex);
        seen.push_back(message.toStdString());
    }
};

// The promise moves into the detached thread, and run_fake's result or exception travels back
// through the future. The thread holds its own copy of the path.
std::future<WorkerResult> launch_on_detached_thread(const std::string& path, int timeout_seconds) {
    std::promise<WorkerResult> promise;
    auto future = promise.get_future();
    std::thread([path, timeout_seconds, promise = std::move(promise)]() mutable {
        try {
            promise.set_value(run_fake(path, timeout_seconds));
        } catch (...) {
            promise.set_exception(std::current_exception());
        }
    }).detach();
    return future;
}

// Qt takes the first thread that uses it for the main thread, so the two
// cases run in separate tests (CTest runs each test in its own process).
TEST(Launcher, RunsOnADetachedThreadWithoutAnApplication) {
    // With no application object, the launcher thread is the first to use Qt here. Any warning it
    // logs lands in seen; the streamed front() is evaluated only when the check fails, so it never
    // reads an empty list.
    const auto previous = qInstallMessageHandler(QtMessages::handler);
    auto found = launch_on_detached_thread("found", 10).get();
    EXPECT_EQ(found.exit_code, 1);
    EXPECT_EQ(found.stdout, REPORT_FOUND);
    qInstallMessageHandler(previous);
    std::lock_guard lock(QtMessages::mutex);
    EXPECT_TRUE(QtMessages::seen.empty()) << "Qt complained: " << QtMessages::seen.front();
    EXPECT_TRUE(no_child_left());
}

TEST(Launcher, RunsOnADetachedThreadBesideAnApplication) {
    const auto previous = qInstallMessageHandler(QtMessages::handler);
    // Qt takes the first thread that asks for its thread data as its main
    // thread, and forgets it only when that thread's exit has been cleaned
    // up. Without this line a launcher thread that has answered but not yet
    // ended would still be Qt's main thread when the application object is
    // made below, and Qt would warn (seen under AddressSanitizer). In the
    // program the window's thread is always first.
    (void)QThread::currentThread();
    {
        int argc = 1;
        char name[] = "launcher_test";
        char* argv[] = {name, nullptr};
        // The application lives in a block, so it is destroyed before the old handler comes back
        // and the checks run. The found and hang workers run at the same time on two threads.
        QCoreApplication app(argc, argv);
        auto found = launch_on_detached_thread("found", 10);
        auto hang = launch_on_detached_thread("hang", 2);
        const WorkerResult found_result = found.get();
        EXPECT_EQ(found_result.exit_code, 1);
        EXPECT_EQ(found_result.stdout, REPORT_FOUND);
        const WorkerResult hang_result = hang.get();
        EXPECT_TRUE(hang_result.timed_out);
        EXPECT_EQ(hang_result.stdout, REPORT_PARTIAL);
    }
    qInstallMessageHandler(previous);
    std::lock_guard lock(QtMessages::mutex);
    EXPECT_TRUE(QtMessages::seen.empty()) << "Qt complained: " << QtMessages::seen.front();
    EXPECT_TRUE(no_child_left());
}

// ---------------------------------------------------------------------------
// Composition alone, from literal results.

TEST(ComposeConsoleText, VerdictDependsOnlyOnStatusAndTimeOut) {
    // A WorkerResult is written here as timed_out, exit_code, stdout, stderr, with the two
    // truncation flags defaulted. The cases show that the verdict ignores the report's words:
    // status 0 is clean despite a "[!]" line, a time-out outranks status 0, and no status without
    // a time-out gives its own line.
    struct Case {
        const char* name;
        WorkerResult result;
        int timeout_seconds;
        std::string console;
    };
    const std::string report = "--- Strana 1 ---\n";
    const std::vector<Case> cases = {
        {"clean exit after a finding line", {false, 0, "[!] nalezeno\n", ""}, 10, "[!] nalezeno\n\n" + CLEAN + "\n"},
        {"exit 1 with a clean-looking report", {false, 1, std::string(REPORT_CLEAN), ""}, 10,
         std::string(REPORT_CLEAN) + "\n" + exit_line(1) + "\n"},
        {"time-out with the window's limit", {true, std::nullopt, "", ""}, 10, "\n" + timeout_line(10) + "\n"},
        {"time-out wins over a status", {true, 0, report, ""}, 10, report + "\n" + timeout_line(10) + "\n"},
        {"no status", {false, std::nullopt, report, ""}, 10,
         report + "\n[!] Worker ukoncen bez navratoveho kodu – neocekavany stav.\n"},
        {"signal 11", {false, -11, "", ""}, 10, "\n" + exit_line(-11) + "\n"},
        {"stderr without final line break", {false, 2, "", "chyba"}, 10,
         "\n" + HEADING + "\nchyba\n" + exit_line(2) + "\n"},
        {"white-space separators count as blank", {false, 0, "\x1c\x1d\x1e\x1f\u2028\u3000", "\u2029 \t"}, 10,
         "\n" + CLEAN + "\n"},
        {"zero-width space is not blank", {false, 0, "\u200b", ""}, 10, "\u200b\n" + CLEAN + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compose_console_text(c.result, c.timeout_seconds), c.console);
    }
}

// A cut stream gets a line end if it lacks one, then CUT_LINE and a blank line. A blank report is
// still shown when cut, unlike the uncut blank case.
TEST(ComposeConsoleText, CutStreamEndsWithTheCutLine) {
    struct Case {
        const char* name;
        WorkerResult result;
        std::string console;
    };
    const std::vector<Case> cases = {
        {"report cut after a line end", {true, std::nullopt, "abc\n", "", true, false},
         "abc\n" + CUT_LINE + "\n\n" + timeout_line(10) + "\n"},
        {"report cut inside a line", {true, std::nullopt, "abc", "", true, false},
         "abc\n" + CUT_LINE + "\n\n" + timeout_line(10) + "\n"},
        {"blank cut report is still shown", {false, 0, "   ", "", true, false},
         "   \n" + CUT_LINE + "\n\n" + CLEAN + "\n"},
        {"stderr cut", {false, 1, "r\n", "e", false, true},
         "r\n\n" + HEADING + "\ne\n" + CUT_LINE + "\n\n" + exit_line(1) + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compose_console_text(c.result, 10), c.console);
    }
}

TEST(ComposeLaunchErrorText, ThreeLinesAroundTheMessage) {
    const std::string head = "Doslo k chybe pri spousteni worker procesu:\n";
    const std::string tail = "Zkontroluj, prosim, ze je trevalo_pdf aktualni a ze obsahuje funkci pro worker rezim.\n";
    EXPECT_EQ(compose_launch_error_text("execve: No such file or directory"),
              head + "execve: No such file or directory\n" + tail);
    // An empty message still keeps its own empty middle line.
    EXPECT_EQ(compose_launch_error_text(""), head + "\n" + tail);
}

// ---------------------------------------------------------------------------
// End to end with the real program in worker mode.

TEST(RealWorker, PathWithBlanksAndCzechLettersArrivesUnchanged) {
    // The directory is never created, so the real program reports the missing file with status 1
    // and quotes the path byte for byte.
    const auto dir = std::filesystem::temp_directory_path() / ("Přílohy k smlouvě " + std::to_string(::getpid()));
    const std::string path = (dir / "žádost č. 1 – kopie.pdf").string();
    const WorkerResult result = analyze_pdf_in_subprocess(path, 10, 512, LUMIVEX_EXE);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.stdout, "Chyba: Soubor '" + path + "' neexistuje.\n");
    EXPECT_EQ(result.stderr, "");
    EXPECT_EQ(compose_console_text(result, 10), result.stdout + "\n" + exit_line(1) + "\n");
}

// 9999999999 does not fit in 32 bits; 1410065407 is 9999999999 − 2 × 4294967296, its low 32 bits.
// The report must still end with one range line and stay under 1000 bytes, not one line per
// missing page.
TEST(RealWorker, PageCountOfBillionsGivesAShortCompleteReport) {
    // One page under a root whose /Count MuPDF reads as 1410065407.
    test::PdfWriter writer;
    const int pages = writer.reserve();
    const int page = writer.add("<< /Type /Page /Parent " + test::ref(pages) + " /MediaBox [0 0 200 200] >>");
    writer.set(pages, "<< /Type /Pages /Kids [" + test::ref(page) + "] /Count 9999999999 >>");
    const test::TempDir dir;
    const std::string path =
        dir.write("miliardy.pdf", writer.build(writer.add("<< /Type /Catalog /Pages " + test::ref(pages) + " >>")))
            .string();
    const WorkerResult result = analyze_pdf_in_subprocess(path, 10, 512, LUMIVEX_EXE);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_FALSE(result.stdout_truncated);
    const std::string end = "[!] Upozornění: Strany 3–1410065407 se nepodařilo načíst (strom stránek dokumentu pro ně "
                            "žádnou stranu neobsahuje). Označuji dokument jako podezřelý.\n\n--------------------\n";
    ASSERT_GE(result.stdout.size(), end.size());
    EXPECT_EQ(result.stdout.substr(result.stdout.size() - end.size()), end);
    EXPECT_LT(result.stdout.size(), 1000u);
}

}  // namespace
}  // namespace lumivex
