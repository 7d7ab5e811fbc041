// The user's workflow: choosing a file, starting checks, reading and clearing
// the console. Workers are small scripts that play one outcome, and once the
// real program in worker mode.

#include "trevalo_gui/lumivex_app.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTcpServer>
#include <QTimer>
#include <QPushButton>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>

#include "gui_test_support.h"
#include "trevalo_gui/page_view.h"
#include "support/pdf_writer.h"
#include "trevalo_pdf/launcher.h"

namespace lumivex::gui {
namespace {

// Expected window texts; every test compares them character for character, so any change to the
// window's wording must be made here too.
const QString STATUS_DONE = QStringLiteral("Stav: Hotovo");
const QString STATUS_RUNNING = QStringLiteral("Stav: Probiha analyza\u2026");
// Sixty dashes, the line the window writes before each check's start line;
// TwoChecksInARowOnOneFile counts it once per check.
const QString SEPARATOR = QString(60, QLatin1Char('-'));
const QString START_LINE = QStringLiteral("Spoustim analyzu PDF v izolovanem worker procesu\u2026");
// The console's whole content in a fresh window; tests that expect nothing to be written compare
// against it exactly.
const QString GREETING =
    QStringLiteral("Lumivex \u2013 pripraven.\nVyber PDF soubor a klikni na \u201eZahajit kontrolu\u201c.\n\n");

// A worker that prints a small report (with its own arguments) and exits 1.
const char FINDING_WORKER[] =
    "#!/bin/sh\n"
    "for last; do :; done\n"
    "echo \"--- Analyza: $last ---\"\n"
    "echo \"args: $*\"\n"
    "echo '[!] Neviditelny text (render mode 3) na strane 1'\n"
    "echo \"    Text: 'tajne'\"\n"
    "echo ''\n"
    "echo '--------------------'\n"
    "exit 1\n";

// Allocates and drops the only pointer, out of the optimiser's sight.
__attribute__((noinline)) void leak_a_string() {
    // 4096 bytes, large enough to be a heap allocation that LeakSanitizer reports once the
    // function returns and the pointer is gone.
    std::string* p = new std::string(4096, 'x');
    // The empty asm takes p as an input and clobbers memory, so the compiler must treat the
    // allocation as used and cannot remove it.
    asm volatile("" : : "r"(p) : "memory");
}

// A macro, not a constant, so it can be pasted between the "\n" literals in fputs and also
// searched for in the child's QByteArray output.
#define CLOSING_MARK "lumivex-test: closing the window"

// Each test gets a fresh temporary folder, recorder and window. Members are destroyed in reverse
// order, so the window goes before the recorder and the folder that holds its worker script.
class AnalysisRun : public ::testing::Test {
protected:
    // Calls test::app() before each test, ahead of any widget the test creates.
    void SetUp() override { test::app(); }

    // A window whose worker is the script `body` (or the real program).
    void open_window(const std::string& worker_script) {
        // An empty script means the worker is the real program, as TheRealWorkerChecksACleanPdf
        // uses it.
        std::string worker = LUMIVEX_EXE;
        if (!worker_script.empty()) {
            // The script is written into the test's own folder, so every test has its own copy.
            worker = dir.write("worker.sh", worker_script).string();
            // Gives the owner read, write and execute rights; without execute the script could not
            // be started as a worker.
            std::filesystem::permissions(worker, std::filesystem::perms::owner_all);
        }
        // A new recorder for each window, so the warnings and dialogs lists start empty for what
        // the test checks.
        recorder = std::make_shared<test::Recorder>();
        window = std::make_unique<LumivexApp>(test::options_for(recorder, worker));
    }

    void choose(const QString& path) {
        // Set before select_file, which takes this path as the dialog's answer; with it unset, the
        // dialog counts as cancelled, as CancelledDialogChangesNothing shows.
        recorder->next_choice = path;
        window->select_file();
    }

    // A picture of the window in the build folder, for a look by eye.
    void save_screenshot(const char* name) const {
        // The parent of the executable's folder: with the program at build/bin/lumivex, the
        // picture lands in build/name.png after cleanPath.
        const QDir build_dir(QFileInfo(QStringLiteral(LUMIVEX_EXE)).dir().filePath(QStringLiteral("..")));
        const QString path = QDir::cleanPath(build_dir.filePath(QLatin1String(name)));
        // Applies pending layout requests first, so the grabbed picture shows current geometry
        // rather than the state before the last change.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
    }

    // Plain text only; the tags of lines are checked separately with test::tag_of_line.
    QString console() const { return window->output->document()->toPlainText(); }

    bool wait_done() {
        // The run button is off for the whole check, so its return is the sign of the end; false
        // means test::wait_until gave up, and callers assert on it.
        return test::wait_until([&] { return window->btn_run->isEnabled(); });
    }

    // Closes the window and tells the parent test on standard output.
    void close_and_tell() {
        // The parent test waits for this mark to start its clock; the flush is needed because
        // stdout into a pipe is buffered and the mark could otherwise only appear at exit.
        std::fputs("\n" CLOSING_MARK "\n", stdout);
        std::fflush(stdout);
        window->close();
    }

    // Declaration order matters for destruction, as noted on the class.
    lumivex::test::TempDir dir;
    std::shared_ptr<test::Recorder> recorder;
    std::unique_ptr<LumivexApp> window;
};

// Without a file only one warning appears: the console, the status and both buttons stay as they
// were.
TEST_F(AnalysisRun, StartWithoutAFileOnlyWarns) {
    open_window(FINDING_WORKER);
    window->btn_run->click();
    ASSERT_EQ(recorder->warnings.size(), 1u);
    EXPECT_EQ(recorder->warnings[0].first, QStringLiteral("Zadny soubor"));
    EXPECT_EQ(recorder->warnings[0].second, QStringLiteral("Nejprve vyber PDF soubor, ktery chces zkontrolovat."));
    EXPECT_EQ(console(), GREETING);
    EXPECT_EQ(window->status_label->text(), QStringLiteral("Stav: Pripraveno"));
    EXPECT_TRUE(window->btn_run->isEnabled());
    EXPECT_TRUE(window->btn_select->isEnabled());
}

TEST_F(AnalysisRun, CancelledDialogChangesNothing) {
    open_window(FINDING_WORKER);
    // No next_choice is set, so the recorded dialog returns nothing; its title and filters are
    // still checked.
    window->btn_select->click();
    ASSERT_EQ(recorder->dialogs.size(), 1u);
    EXPECT_EQ(recorder->dialogs[0].title, QStringLiteral("Vybrat PDF soubor"));
    EXPECT_EQ(recorder->dialogs[0].filters, QStringLiteral("PDF soubory (*.pdf);;Vsechny soubory (*.*)"));
    EXPECT_FALSE(window->selected_file.has_value());
    EXPECT_EQ(window->selected_label->text(), QStringLiteral("Zadny soubor nevybran"));
    EXPECT_EQ(window->path_label->text(), QStringLiteral("Vybrany soubor: \u2014"));
    EXPECT_EQ(console(), GREETING);
}

TEST_F(AnalysisRun, ChoosingAFileShowsItsNameAndPath) {
    open_window(FINDING_WORKER);
    // Non-ASCII letters and a space in the path: the name label shows only the file name, the path
    // label and console the full path.
    choose(QStringLiteral("/tmp/slo\u017eka/m\u016fj soubor.pdf"));
    EXPECT_EQ(window->selected_file, QStringLiteral("/tmp/slo\u017eka/m\u016fj soubor.pdf"));
    EXPECT_EQ(window->selected_label->text(), QStringLiteral("Vybrany soubor: m\u016fj soubor.pdf"));
    EXPECT_EQ(window->path_label->text(), QStringLiteral("Vybrany soubor: /tmp/slo\u017eka/m\u016fj soubor.pdf"));
    EXPECT_EQ(console(), GREETING + QStringLiteral("\nVybrany soubor: /tmp/slo\u017eka/m\u016fj soubor.pdf\n"));

    // 3000 characters of name must not widen the window's minimum beyond 900 pixels.
    const QString long_path = QStringLiteral("/tmp/") + QString(3000, QLatin1Char('x')) + QStringLiteral(".pdf");
    choose(long_path);  // a long path is cut in the labels, the window keeps its minimum
    EXPECT_LE(window->centralWidget()->minimumSizeHint().width(), 900);

    // The "all files" filter means any extension is accepted as the selected file.
    choose(QStringLiteral("/data/druhy.txt"));  // "Vsechny soubory" lets any file through
    EXPECT_EQ(window->selected_file, QStringLiteral("/data/druhy.txt"));
    EXPECT_EQ(window->selected_label->text(), QStringLiteral("Vybrany soubor: druhy.txt"));
}

TEST_F(AnalysisRun, ACheckRunsFromTheButtonToTheColouredConsole) {
    open_window(FINDING_WORKER);
    // The space in the name checks that the path reaches the worker as one argument, since the
    // script echoes its last argument.
    const QString pdf = QString::fromStdString(dir.write("zprava s mezerou.pdf", "%PDF-1.4\n").string());
    window->show();
    choose(pdf);
    window->btn_run->click();
    // Taken while the worker still runs, to see the window in its busy state.
    save_screenshot("window_during_check.png");

    // Checking: both buttons that could start or change a check are off.
    EXPECT_FALSE(window->btn_run->isEnabled());
    EXPECT_FALSE(window->btn_select->isEnabled());
    // Clearing stays allowed during a check, which ClearingDuringACheckLeavesOnlyTheResult uses.
    EXPECT_TRUE(window->btn_clear->isEnabled());
    EXPECT_EQ(window->status_label->text(), STATUS_RUNNING);
    EXPECT_TRUE(console().endsWith(QLatin1Char('\n') + SEPARATOR + QLatin1Char('\n') + START_LINE +
                                   QStringLiteral("\n\n")));

    ASSERT_TRUE(wait_done());
    EXPECT_EQ(window->status_label->text(), STATUS_DONE);
    EXPECT_TRUE(window->btn_select->isEnabled());
    // The worker's echoed arguments show the command line: --worker, the memory limit of 512, the
    // window's pictures folder and the PDF last; the final line is the window's own note on exit
    // code 1.
    const QString expected_tail = QStringLiteral(
                                      "--- Analyza: %1 ---\n"
                                      "args: --worker --mem-limit-mb 512 --pictures %2 %1\n"
                                      "[!] Neviditelny text (render mode 3) na strane 1\n"
                                      "    Text: 'tajne'\n"
                                      "\n"
                                      "--------------------\n"
                                      "\n"
                                      "[!] Worker nahlasil podezrely obsah nebo chybu (exit code 1).\n"
                                      "\n")
                                      .arg(pdf, window->pictures->folder());
    EXPECT_TRUE(console().endsWith(START_LINE + QStringLiteral("\n\n") + expected_tail)) << console().toStdString();
    QPlainTextEdit* out = window->output;
    // The "[!]" lines are tagged as warnings, the indented Text line as hidden text, and
    // separators and the start line carry no tag.
    EXPECT_EQ(test::tag_of_line(out, QStringLiteral("[!] Neviditelny text (render mode 3) na strane 1")),
              ConsoleTag::warn);
    EXPECT_EQ(test::tag_of_line(out, QStringLiteral("    Text: 'tajne'")), ConsoleTag::hidden);
    EXPECT_EQ(test::tag_of_line(out, QStringLiteral("--------------------")), ConsoleTag::none);
    EXPECT_EQ(test::tag_of_line(out, QStringLiteral("[!] Worker nahlasil podezrely obsah nebo chybu (exit code 1).")),
              ConsoleTag::warn);
    EXPECT_EQ(test::tag_of_line(out, START_LINE), ConsoleTag::none);
    save_screenshot("window_with_findings.png");
}

TEST_F(AnalysisRun, ClearingDuringACheckLeavesOnlyTheResult) {
    open_window(FINDING_WORKER);
    choose(QString::fromStdString(dir.write("a.pdf", "%PDF-1.4\n").string()));
    window->start_analysis();
    // Clicked before any event has run, so the worker's result has not yet reached the console.
    window->btn_clear->click();  // the result has not been shown yet
    EXPECT_EQ(console(), QString());
    EXPECT_EQ(window->status_label->text(), STATUS_RUNNING);
    EXPECT_FALSE(window->btn_run->isEnabled());
    ASSERT_TRUE(wait_done());
    // The result is appended after the clear, and the start prefix written before the clear is not
    // written again.
    EXPECT_TRUE(console().startsWith(QStringLiteral("--- Analyza: "))) << console().toStdString();
    EXPECT_TRUE(console().endsWith(QStringLiteral("(exit code 1).\n\n")));
    EXPECT_EQ(window->status_label->text(), STATUS_DONE);
}

TEST_F(AnalysisRun, TwoChecksInARowOnOneFile) {
    open_window(FINDING_WORKER);
    choose(QString::fromStdString(dir.write("a.pdf", "%PDF-1.4\n").string()));
    window->start_analysis();
    ASSERT_TRUE(wait_done());
    // A second start on the same window appends; the greeting and the first check's output stay in
    // the console.
    window->start_analysis();
    EXPECT_EQ(window->status_label->text(), STATUS_RUNNING);
    ASSERT_TRUE(wait_done());
    EXPECT_EQ(window->status_label->text(), STATUS_DONE);
    const QStringList lines = test::console_lines(window->output);
    EXPECT_EQ(lines.count(SEPARATOR), 2);
    EXPECT_EQ(lines.count(START_LINE), 2);
    EXPECT_EQ(lines.count(QStringLiteral("[!] Worker nahlasil podezrely obsah nebo chybu (exit code 1).")), 2);
    EXPECT_TRUE(console().startsWith(GREETING));
}

TEST_F(AnalysisRun, AWorkerThatCannotStartGivesTheErrorText) {
    recorder = std::make_shared<test::Recorder>();
    // A worker path inside the test folder where no file exists, so the process cannot be started.
    window = std::make_unique<LumivexApp>(test::options_for(recorder, (dir.path() / "chybi").string()));
    choose(QStringLiteral("/tmp/a.pdf"));
    window->start_analysis();
    ASSERT_TRUE(wait_done());
    const QStringList lines = test::console_lines(window->output);
    const qsizetype at = lines.indexOf(QStringLiteral("Doslo k chybe pri spousteni worker procesu:"));
    ASSERT_GE(at, 0) << console().toStdString();
    // The line right after the header holds the system's error text, which varies and is not
    // checked; the hint two lines below is fixed.
    ASSERT_GT(lines.size(), at + 2);
    EXPECT_EQ(lines[at + 2],
              QStringLiteral("Zkontroluj, prosim, ze je trevalo_pdf aktualni a ze obsahuje funkci pro worker rezim."));
    EXPECT_EQ(window->status_label->text(), STATUS_DONE);
    EXPECT_TRUE(window->btn_select->isEnabled());
}

// Counts the queued calls the application object receives.
class QueuedCallCounter : public QObject {
public:
    int calls = 0;

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        // Queued calls reach their target as MetaCall events, so this counts each one posted to
        // the application object; returning false lets the event be handled normally.
        if (target == QCoreApplication::instance() && event->type() == QEvent::MetaCall) ++calls;
        return false;
    }
};

TEST_F(AnalysisRun, AResultForAClosedWindowIsDropped) {
    const std::filesystem::path done = dir.path() / "hotovo";
    // The worker sleeps one second, so it is still running when the window is destroyed; the file
    // it touches marks its end.
    open_window("#!/bin/sh\nsleep 1\necho late\ntouch '" + done.string() + "'\nexit 0\n");
    choose(QStringLiteral("/tmp/a.pdf"));
    window->start_analysis();
    QueuedCallCounter counter;
    // Installed before the window is destroyed, so the result's post cannot be missed.
    QCoreApplication::instance()->installEventFilter(&counter);
    window.reset();

    // Another window is open when the result arrives; it must show nothing of it.
    auto other_recorder = std::make_shared<test::Recorder>();
    // A second window open when the late result arrives; the result must not reach it.
    LumivexApp other(test::options_for(other_recorder, LUMIVEX_EXE));
    ASSERT_TRUE(test::wait_until([&] { return std::filesystem::exists(done); }));
    // The analysis thread posts its one call after the worker ended.
    EXPECT_TRUE(test::wait_until([&] { return counter.calls >= 1; }, 10000)) << "no result was posted";
    // Gives any further queued work 300 ms to run before the other window is checked.
    test::wait_until([] { return false; }, 300);
    // Removed before the counter leaves scope at the end of the test.
    QCoreApplication::instance()->removeEventFilter(&counter);
    EXPECT_EQ(other.output->document()->toPlainText(), GREETING);
    EXPECT_EQ(other.status_label->text(), QStringLiteral("Stav: Pripraveno"));
}

// A check that cannot be started ends at once with the launch error text,
// whatever fails: the thread, or anything else on the way.
TEST_F(AnalysisRun, ACheckThatCannotStartEndsWithTheErrorText) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        QString message;
    };
    // Covers each way starting can fail: a system_error with the code std::thread uses when no
    // thread can be created, an ordinary exception with its own text, and a thrown int, which gets
    // the fallback text.
    const Case cases[] = {
        {"no thread", [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); },
         QString::fromStdString(std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again))
                                    .what())},
        {"runtime error", [] { throw std::runtime_error("nelze"); }, QStringLiteral("nelze")},
        {"not a std::exception", [] { throw 42; }, QStringLiteral("neznámá chyba")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder = std::make_shared<test::Recorder>();
        WindowOptions options = test::options_for(recorder, "/nonexistent/worker");
        // Replaces the service that starts the analysis thread with one that throws at once,
        // before any worker path is used.
        options.services.start_thread = [&c](std::function<void()>) { c.fail(); };
        window = std::make_unique<LumivexApp>(std::move(options));
        choose(QStringLiteral("/tmp/a.pdf"));
        // Checked right after the click with no event loop running, so the failure path must
        // complete synchronously in the click handler.
        window->btn_run->click();
        // Ended at once, on the window thread: no event needs to run.
        EXPECT_EQ(window->status_label->text(), STATUS_DONE);
        EXPECT_TRUE(window->btn_run->isEnabled());
        EXPECT_TRUE(window->btn_select->isEnabled());
        EXPECT_TRUE(console().endsWith(START_LINE + QStringLiteral("\n\nDoslo k chybe pri spousteni worker procesu:\n") +
                                       c.message +
                                       QStringLiteral("\nZkontroluj, prosim, ze je trevalo_pdf aktualni a ze obsahuje "
                                                      "funkci pro worker rezim.\n\n")))
            << console().toStdString();
    }
}

TEST_F(AnalysisRun, TheWindowRunsTheLaunchersWholeCheck) {
    // The analysis thread's text is run_check_console_text's, byte for byte,
    // for a run and for a launch failure.
    for (const bool startable : {true, false}) {
        SCOPED_TRACE(startable);
        // When not startable, the worker path names no file, so the launch fails and
        // run_check_console_text gives its launch error text.
        const std::string worker = startable ? dir.write("worker.sh", FINDING_WORKER).string()
                                             : (dir.path() / "chybi").string();
        if (startable) std::filesystem::permissions(worker, std::filesystem::perms::owner_all);
        recorder = std::make_shared<test::Recorder>();
        window = std::make_unique<LumivexApp>(test::options_for(recorder, worker));
        const std::string pdf = dir.write("a.pdf", "%PDF-1.4\n").string();
        choose(QString::fromStdString(pdf));
        // Clears the greeting so the console holds only this check's text.
        window->clear_output();
        window->start_analysis();
        ASSERT_TRUE(wait_done());
        const QString prefix = QLatin1Char('\n') + SEPARATOR + QLatin1Char('\n') + START_LINE + QStringLiteral("\n\n");
        // The worker echoes its arguments, and the window's pictures folder
        // among them is new for every check: that one line is left out.
        const auto without_arguments = [](QString text) {
            // MultilineOption makes ^ match at every line start; static keeps one compiled pattern
            // for both passes.
            static const QRegularExpression ARGUMENTS(QStringLiteral("^args: [^\n]*\n"),
                                                      QRegularExpression::MultilineOption);
            return text.remove(ARGUMENTS);
        };
        EXPECT_EQ(without_arguments(console()),
                  without_arguments(prefix + QString::fromStdString(run_check_console_text(pdf, 10, 512, worker)) +
                                    QLatin1Char('\n')));
    }
}

// Run as children by the test below: a window closed, in the program's own
// way of ending, while its worker still sleeps or while the banner thread
// still waits for a server that accepts and never answers.
TEST_F(AnalysisRun, ChildClosesDuringACheck) {
    // Runs only when the parent test sets LUMIVEX_CLOSE_CHILD in its environment.
    if (qEnvironmentVariableIsEmpty("LUMIVEX_CLOSE_CHILD")) GTEST_SKIP() << "runs only as the child of the test below";
    // The worker sleeps eight seconds, far longer than the parent allows between the close and the
    // exit.
    open_window("#!/bin/sh\nsleep 8\nexit 0\n");
    choose(QStringLiteral("/tmp/a.pdf"));
    window->start_analysis();
    // The window is the timer's context, so the close runs on the window thread 300 ms after the
    // check started.
    QTimer::singleShot(300, window.get(), [this] { close_and_tell(); });
    run_until_closed(*window);
}

TEST_F(AnalysisRun, ChildClosesWhileTheBannerWaits) {
    if (qEnvironmentVariableIsEmpty("LUMIVEX_CLOSE_CHILD")) GTEST_SKIP() << "runs only as the child of the test below";
    // Listens on a free localhost port; connections are accepted into its queue and never
    // answered, so the banner request hangs.
    QTcpServer silent;  // connections wait in its queue, unanswered
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    recorder = std::make_shared<test::Recorder>();
    WindowOptions options = test::options_for(recorder, LUMIVEX_EXE);
    // Points the banner's requests at the silent server instead of the real address.
    options.promo_base_url = QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort());
    window = std::make_unique<LumivexApp>(std::move(options));
    QTimer::singleShot(300, window.get(), [this] { close_and_tell(); });
    run_until_closed(*window);
}

// Leaks on purpose, then ends the way the program does.
TEST_F(AnalysisRun, ChildLeaksAndCloses) {
    if (qEnvironmentVariableIsEmpty("LUMIVEX_CLOSE_CHILD")) GTEST_SKIP() << "runs only as the child of the test below";
    // Sixteen 4096-byte strings, each lost before the window even opens.
    for (int i = 0; i < 16; ++i) leak_a_string();
    open_window(FINDING_WORKER);
    // Closes without the mark, since the parent of this child only reads its exit code and error
    // output.
    QTimer::singleShot(100, window.get(), &QWidget::close);
    run_until_closed(*window);
}

TEST_F(AnalysisRun, EndingAtOnceStillChecksForLeaksInASanitizedBuild) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUMIVEX_CLOSE_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    // Runs this same test binary, filtered to the leaking child test.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=AnalysisRun.ChildLeaksAndCloses")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString errors = QString::fromUtf8(child.readAllStandardError());
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_NE(child.exitCode(), 0) << "the leak went unseen";
    EXPECT_TRUE(errors.contains(QStringLiteral("LeakSanitizer: detected memory leaks"))) << errors.toStdString();
#else
    EXPECT_EQ(child.exitCode(), 0) << errors.toStdString();
#endif
}

TEST_F(AnalysisRun, ClosingTheWindowEndsTheProgramAtOnce) {
    for (const char* child_test : {"AnalysisRun.ChildClosesDuringACheck", "AnalysisRun.ChildClosesWhileTheBannerWaits"}) {
        SCOPED_TRACE(child_test);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LUMIVEX_CLOSE_CHILD"), QStringLiteral("1"));
        // Only the ending is timed here; the leak check a sanitized build runs
        // at the end (seen in the test above) would count into it.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        // Appends to any existing options with a colon: "halt_on_error=1" becomes
        // "halt_on_error=1:detect_leaks=0", and an empty value becomes "detect_leaks=0".
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=") + QLatin1String(child_test)});
        // The start-up (slow in a sanitized build) is not timed: the clock
        // starts when the child closes its window.
        QByteArray out;
        QDeadlineTimer start_limit(60000);
        // Reads output in 100 ms steps until the mark appears, 60 seconds pass, or the child
        // stops.
        while (!out.contains(CLOSING_MARK) && !start_limit.hasExpired() && child.state() != QProcess::NotRunning) {
            child.waitForReadyRead(100);
            out += child.readAllStandardOutput();
        }
        // Without the mark the child ended or hung before closing, and there is no closing to
        // time.
        ASSERT_TRUE(out.contains(CLOSING_MARK)) << out.toStdString();
        // The worker sleeps 8 s and the banner waits 5 s from the start:
        // ending within 4 s of the close shows that neither is waited for.
        ASSERT_TRUE(child.waitForFinished(4000)) << "the program waited for its background thread";
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0);
        const QString errors = QString::fromUtf8(child.readAllStandardError());
        // Checks that no termination message or QThread warning was printed while the program
        // ended.
        EXPECT_FALSE(errors.contains(QStringLiteral("terminate"))) << errors.toStdString();
        EXPECT_FALSE(errors.contains(QStringLiteral("QThread"))) << errors.toStdString();
    }
}

TEST_F(AnalysisRun, TheRealWorkerChecksACleanPdf) {
    // An empty script gives the real program as the worker.
    open_window("");
    lumivex::test::PdfWriter writer;
    // One page with visible 12-point text and a letter-size media box, so the worker should find
    // nothing suspicious.
    const lumivex::test::PageSpec page{"BT /F1 12 Tf 72 700 Td (Dobry den) Tj ET", "", "", "[0 0 612 792]"};
    const std::string pdf_bytes = lumivex::test::build_document(writer, {page});
    const QString pdf = QString::fromStdString(dir.write("cisty.pdf", pdf_bytes).string());
    window->show();
    choose(pdf);
    window->btn_run->click();
    ASSERT_TRUE(wait_done());
    EXPECT_EQ(window->status_label->text(), STATUS_DONE);

    const QStringList lines = test::console_lines(window->output);
    ASSERT_GE(lines.size(), 6);
    // The last six lines: separator, the worker's no-findings line, a blank, the window's
    // completion note and two blank lines.
    const QStringList tail = lines.mid(lines.size() - 6);
    EXPECT_EQ(tail, (QStringList{QStringLiteral("--------------------"),
                                 QStringLiteral("V dokumentu nebyl nalezen \u017e\u00e1dn\u00fd skryt\u00fd nebo "
                                                "podez\u0159el\u00fd text."),
                                 QString(), QStringLiteral("Anal\u00fdza dokon\u010dena \u2013 worker nenahlasil "
                                                           "zadny podezrely obsah."),
                                 QString(), QString()}))
        << console().toStdString();
    // The completion note carries no tag, unlike the warning line printed after a finding.
    EXPECT_EQ(test::tag_of_line(window->output, tail[3]), ConsoleTag::none);

    save_screenshot("window_after_check.png");
}

}  // namespace
}  // namespace lumivex::gui

// Hands the arguments, including any --gtest_filter from a parent test, to the shared test runner.
int main(int argc, char** argv) { lumivex::gui::test::run_all_tests(argc, argv); }
