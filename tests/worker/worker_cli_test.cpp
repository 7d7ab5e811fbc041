// The worker's command line and exit statuses, through the real executable.

#include <gtest/gtest.h>

#include <filesystem>

#include "support/pdf_writer.h"
#include "support/run_program.h"

namespace lumivex::test {
namespace {

// Runs the lumivex executable in worker mode and in window mode and checks its exit status,
// standard output and standard error. Bad worker arguments must give status 2 with usage and error
// lines on standard error, help and good runs give 0, and a missing file gives 1 with one message
// on standard output. Window tests copy the executable into temporary layouts with or without
// lumivex_window.so, checking that the module is looked for beside the program and then in
// lib/lumivex, and that a load failure is named on standard error with status 1; an opened window
// is ended by timeout with status 124.
TEST(WorkerCli, UsageErrorsGiveStatus2AndNothingOnStandardOutput) {
    const std::vector<std::vector<std::string>> cases = {
        {},                                    // nothing after --worker
        {"--mem-limit-mb", "abc", "x.pdf"},    // limit is not an integer
        {"a.pdf", "b.pdf"},                    // two paths
        {"-x.pdf"},                            // a path with a hyphen reads as an option
        {"x.pdf", "--mem-limit-mb"},           // option without its value
        {"--bogus", "x.pdf"},                  // unknown option
    };
    for (const auto& args : cases) {
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        // The joined arguments label any failure with the case that caused it.
        SCOPED_TRACE(joined);
        const RunResult r = run_worker(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        // Both the usage line and an error line must appear, showing each case is rejected by the
        // parser and not later.
        EXPECT_NE(r.err.find("usage: lumivex --worker [-h] [--mem-limit-mb MEM_LIMIT_MB] pdf_path\n"),
                  std::string::npos);
        EXPECT_NE(r.err.find("error: "), std::string::npos);
    }
}

TEST(WorkerCli, HelpGoesToStandardOutputWithStatus0) {
    // Both the short and long flags must print help to standard output and leave standard error
    // empty.
    for (const char* flag : {"-h", "--help"}) {
        const RunResult r = run_worker({flag});
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("PDF hidden-content worker"), std::string::npos);
        EXPECT_NE(r.out.find("Cesta k PDF souboru"), std::string::npos);
        EXPECT_NE(r.out.find("--mem-limit-mb"), std::string::npos);
        EXPECT_EQ(r.err, "");
    }
}

TEST(WorkerCli, MissingFileIsTheOnlyLineWithStatus1) {
    // The path has a space and a non-ASCII letter, and the message must quote it byte for byte.
    const std::string path = "/nonexistent dir/soubor ž.pdf";
    const RunResult r = run_worker({"--mem-limit-mb", "512", path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Chyba: Soubor '" + path + "' neexistuje.\n");
}

TEST(WorkerCli, OptionAndPathInEitherOrder) {
    TempDir dir;
    PdfWriter writer;
    const auto path = dir.write("a.pdf", build_document(writer, {{"BT /F1 12 Tf 72 700 Td (Hello) Tj ET"}})).string();
    const RunResult launcher_order = run_worker({"--mem-limit-mb", "512", path});
    const RunResult path_first = run_worker({path, "--mem-limit-mb", "512"});
    // The joined --mem-limit-mb=512 form must parse like the split one.
    const RunResult joined = run_worker({"--mem-limit-mb=512", path});
    EXPECT_EQ(launcher_order.status, 0);
    EXPECT_EQ(path_first.status, 0);
    // Equal output in every order shows the option and the path are parsed regardless of position.
    EXPECT_EQ(path_first.out, launcher_order.out);
    EXPECT_EQ(joined.out, launcher_order.out);
}

TEST(WorkerCli, UnusableMemoryLimitsAreIgnored) {
    TempDir dir;
    PdfWriter writer;
    const auto path = dir.write("a.pdf", build_document(writer, {{""}})).string();
    // A negative limit and a huge one still run to status 0 instead of being usage errors, unlike
    // the non-integer abc above.
    for (const char* limit : {"-5", "99999999999999"}) {
        SCOPED_TRACE(limit);
        EXPECT_EQ(run_worker({"--mem-limit-mb", limit, path}).status, 0);
    }
}

TEST(WorkerCli, AnyOtherFirstArgumentOpensTheWindow) {
    // On Qt's offscreen platform the window stays open until `timeout` ends
    // it (status 124); a window module that failed to load would exit at once.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"x.pdf", "--worker"}, {"--Worker", "x.pdf"}}) {
        std::vector<std::string> argv = {"/usr/bin/timeout", "2", LUMIVEX_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        const RunResult r = run_program(argv);
        EXPECT_EQ(r.status, 124) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.find("okno nelze otevřít"), std::string::npos) << r.err;
    }
}

TEST(WorkerCli, MissingWindowModuleIsAClearErrorAndWorkerModeStillWorks) {
    TempDir dir;
    const auto exe = dir.path() / "lumivex";
    std::filesystem::copy_file(LUMIVEX_EXE, exe);
    // owner_all gives the owner read, write and execute, so the copy can be launched.
    std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
    const RunResult window = run_program({exe.string()});
    EXPECT_EQ(window.status, 1);
    EXPECT_NE(window.err.find("Lumivex: okno nelze otevřít ("), std::string::npos) << window.err;

    // Worker mode does not need the window module, so its absence does not stop it.
    const RunResult worker = run_program({exe.string(), "--worker", "/nonexistent.pdf"});
    EXPECT_EQ(worker.status, 1);
    EXPECT_EQ(worker.out, "Chyba: Soubor '/nonexistent.pdf' neexistuje.\n");
}

TEST(WorkerCli, WindowModuleIsFoundInTheInstalledLayout) {
    // bin/lumivex with lib/lumivex/lumivex_window.so, nothing beside it.
    TempDir dir;
    const auto exe = dir.path() / "bin" / "lumivex";
    const auto module_dir = dir.path() / "lib" / "lumivex";
    std::filesystem::create_directories(exe.parent_path());
    std::filesystem::create_directories(module_dir);
    std::filesystem::copy_file(LUMIVEX_EXE, exe);
    // Only the module goes into lib/lumivex; bin holds just the executable.
    std::filesystem::copy_file(std::filesystem::path(LUMIVEX_EXE).parent_path() / "lumivex_window.so",
                               module_dir / "lumivex_window.so");
    // The banner request goes to a closed local port, never off the machine.
    const RunResult r = run_program({"/usr/bin/env", "-u", "no_proxy", "-u", "NO_PROXY",
                                     "http_proxy=http://127.0.0.1:1", "https_proxy=http://127.0.0.1:1",
                                     "/usr/bin/timeout", "2", exe.string()});
    // Status 124 means timeout stopped a window still open, so the module in lib/lumivex was
    // loaded.
    EXPECT_EQ(r.status, 124) << r.err;
    EXPECT_EQ(r.err.find("okno nelze otevřít"), std::string::npos) << r.err;
}

TEST(WorkerCli, WindowModuleThatCannotBeLoadedIsNamedNotPassedOver) {
    // A broken module beside the program is the error, even with a good one
    // in the installed place.
    TempDir dir;
    const auto exe = dir.path() / "bin" / "lumivex";
    std::filesystem::create_directories(exe.parent_path());
    std::filesystem::create_directories(dir.path() / "lib" / "lumivex");
    std::filesystem::copy_file(LUMIVEX_EXE, exe);
    std::filesystem::copy_file(std::filesystem::path(LUMIVEX_EXE).parent_path() / "lumivex_window.so",
                               dir.path() / "lib" / "lumivex" / "lumivex_window.so");
    // A text file named like the module sits beside the executable and fails to load; the error
    // must name this path instead of falling back to lib/lumivex.
    dir.write("bin/lumivex_window.so", "not a library");
    const RunResult r = run_program({exe.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Lumivex: okno nelze otevřít (" + (exe.parent_path() / "lumivex_window.so").string()),
              std::string::npos)
        << r.err;
}

TEST(WorkerCli, MissingWindowModuleNamesBothPlacesLookedIn) {
    TempDir dir;
    const auto exe = dir.path() / "bin" / "lumivex";
    std::filesystem::create_directories(exe.parent_path());
    std::filesystem::copy_file(LUMIVEX_EXE, exe);
    const RunResult r = run_program({exe.string()});
    EXPECT_EQ(r.status, 1);
    // The whole message lists the path beside the executable first, then lib/lumivex one level
    // above bin, separated by a comma.
    EXPECT_EQ(r.err, "Lumivex: okno nelze otevřít (modul lumivex_window.so nenalezen: " +
                         (dir.path() / "bin" / "lumivex_window.so").string() + ", " +
                         (dir.path() / "lib" / "lumivex" / "lumivex_window.so").string() + ").\n");
}

}  // namespace
}  // namespace lumivex::test
