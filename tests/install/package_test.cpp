// The Debian package as a user gets it: built by CPack from this tree and
// unpacked into a temporary root (the CTest fixture install.build_package),
// then the installed program run from there. The fixture removes the root
// after these tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/pdf_writer.h"
#include "support/run_program.h"

namespace lumivex::test {
namespace {

namespace fs = std::filesystem;

const fs::path PACKAGE_DIR = LUMIVEX_PACKAGE_DIR;
const fs::path ROOT = PACKAGE_DIR / "root";
const fs::path INSTALLED_EXE = ROOT / "usr/bin/lumivex";

fs::path package_file() {
    for (const auto& entry : fs::directory_iterator(PACKAGE_DIR)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("lumivex_") && name.ends_with(".deb")) return entry.path();
    }
    return {};
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The installed program with an environment that keeps it on the machine:
// the window's banner request goes to a closed local port (Qt honours the
// proxy variables; LUMIVEX_PROMO_URL names the server itself).
RunResult run_installed(const std::vector<std::string>& args, int seconds) {
    std::vector<std::string> argv = {"/usr/bin/env", "-u", "no_proxy", "-u", "NO_PROXY",
                                     "http_proxy=http://127.0.0.1:1", "https_proxy=http://127.0.0.1:1",
                                     "LUMIVEX_PROMO_URL=http://127.0.0.1:1", "QT_QPA_PLATFORM=offscreen",
                                     "/usr/bin/timeout", std::to_string(seconds), INSTALLED_EXE.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv);
}

TEST(Package, IsBuiltAsOneDebianPackage) {
    const fs::path deb = package_file();
    ASSERT_FALSE(deb.empty()) << "no lumivex_*.deb in " << PACKAGE_DIR;
    EXPECT_TRUE(deb.filename().string().starts_with("lumivex_1.2_")) << deb;
    const RunResult fields = run_program({"/usr/bin/dpkg-deb", "--field", deb.string(), "Package", "Version",
                                          "Architecture", "Depends"});
    ASSERT_EQ(fields.status, 0) << fields.err;
    EXPECT_NE(fields.out.find("Package: lumivex\n"), std::string::npos) << fields.out;
    EXPECT_NE(fields.out.find("Version: 1.2\n"), std::string::npos) << fields.out;
    // Dependencies read from the linked libraries, and the display plugins.
    for (const char* dependency : {"libc6", "libqt6widgets6", "libqt6network6", "libre2-9", "libicu72",
                                   "libstdc++6", "qt6-qpa-plugins"}) {
        EXPECT_NE(fields.out.find(dependency), std::string::npos) << dependency << " in\n" << fields.out;
    }
}

TEST(Package, InstallsEveryFileWhereTheDesktopLooks) {
    const std::vector<std::string> files = {
        "usr/bin/lumivex",
        "usr/lib/lumivex/lumivex_window.so",
        "usr/share/applications/lumivex.desktop",
        "usr/share/man/man1/lumivex.1.gz",
        "usr/share/doc/lumivex/copyright",
        "usr/share/doc/lumivex/changelog.gz",
    };
    for (const std::string& file : files) EXPECT_TRUE(fs::is_regular_file(ROOT / file)) << file;
    for (int size : {16, 22, 24, 32, 48, 64, 128}) {
        const fs::path icon =
            ROOT / ("usr/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/lumivex.png");
        ASSERT_TRUE(fs::is_regular_file(icon)) << icon;
        // The PNG header holds the width and height (big-endian) at 16 and 20.
        const std::string png = read_text(icon);
        ASSERT_GT(png.size(), 24u);
        EXPECT_EQ(png.substr(1, 3), "PNG");
        const auto number = [&](std::size_t at) {
            return (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
        };
        EXPECT_EQ(number(16), size);
        EXPECT_EQ(number(20), size);
    }
    // Nothing from the build or test tree comes along.
    for (const auto& entry : fs::recursive_directory_iterator(ROOT)) {
        const std::string name = entry.path().filename().string();
        EXPECT_FALSE(name.ends_with("_test") || name == "fake_worker" || name.ends_with(".a")) << entry.path();
    }
}

TEST(Package, InstalledWorkerChecksADocument) {
    TempDir dir;
    PdfWriter clean_writer;
    const std::string clean = dir.write("clean.pdf", build_document(clean_writer, {{"BT /F1 12 Tf 100 700 Td (Hello) Tj ET"}}))
                                  .string();
    PdfWriter hidden_writer;
    const std::string hidden =
        dir.write("hidden.pdf", build_document(hidden_writer, {{"BT 3 Tr /F1 12 Tf 100 700 Td (Hidden) Tj ET"}}))
            .string();

    const RunResult clean_run = run_installed({"--worker", "--mem-limit-mb", "512", clean}, 20);
    EXPECT_EQ(clean_run.status, 0) << clean_run.err;
    EXPECT_NE(clean_run.out.find("V dokumentu nebyl nalezen \u017e\u00e1dn\u00fd skryt\u00fd nebo podez\u0159el\u00fd text.\n"),
              std::string::npos)
        << clean_run.out;

    const RunResult hidden_run = run_installed({"--worker", "--mem-limit-mb", "512", hidden}, 20);
    EXPECT_EQ(hidden_run.status, 1) << hidden_run.err;
    EXPECT_NE(hidden_run.out.find("[!] "), std::string::npos) << hidden_run.out;
    EXPECT_NE(hidden_run.out.find("Hidden"), std::string::npos) << hidden_run.out;
}

TEST(Package, InstalledWindowOpensWithAFileFromTheCommandLine) {
    // No window module beside the installed program: it must find the one
    // in /usr/lib/lumivex/. On the offscreen platform the window stays open
    // until `timeout` ends it (status 124).
    ASSERT_FALSE(fs::exists(INSTALLED_EXE.parent_path() / "lumivex_window.so"));
    TempDir dir;
    PdfWriter writer;
    const std::string pdf = dir.write("a.pdf", build_document(writer, {{""}})).string();
    const RunResult r = run_installed({pdf}, 3);
    EXPECT_EQ(r.status, 124) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find("okno nelze"), std::string::npos) << r.err;
}

TEST(Package, DesktopEntryIsValid) {
    const fs::path entry = ROOT / "usr/share/applications/lumivex.desktop";
    const RunResult r = run_program({"/usr/bin/desktop-file-validate", "--no-hints", entry.string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out + r.err, "");

    const std::string text = read_text(entry);
    for (const char* line : {"Name=Lumivex\n", "Exec=lumivex %f\n", "Icon=lumivex\n", "Terminal=false\n",
                             "MimeType=application/pdf;\n", "Categories=Utility;Security;\n", "Comment=",
                             "Comment[cs]="}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
}

TEST(Package, ManualPageFormatsWithoutWarnings) {
    const fs::path page = ROOT / "usr/share/man/man1/lumivex.1.gz";
    // As lintian checks manual pages.
    const RunResult r =
        run_program({"/usr/bin/env", "LC_ALL=C.UTF-8", "MANROFFSEQ=", "MANWIDTH=80", "/usr/bin/man", "--warnings",
                     "-E", "UTF-8", "-l", "-Tutf8", "-Z", page.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const RunResult text = run_program({"/usr/bin/env", "MANWIDTH=80", "/usr/bin/man", "-l", page.string()});
    ASSERT_EQ(text.status, 0) << text.err;
    for (const char* mentioned : {"--worker", "--mem-limit-mb", "--no-extra-checks", "--json", "--visible-text",
                                  "--pictures", "lumivex scan", "--jobs", "--timeout", "--files-from", "EXIT STATUS"}) {
        EXPECT_NE(text.out.find(mentioned), std::string::npos) << mentioned;
    }
}

TEST(Package, LintianFindsNoError) {
    const RunResult r = run_program({"/usr/bin/lintian", "--fail-on", "error", "--no-tag-display-limit",
                                     package_file().string()});
    // Warnings and notes are listed in the test's log.
    std::printf("%s%s", r.out.c_str(), r.err.c_str());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("E: "), std::string::npos) << r.out;
}

}  // namespace
}  // namespace lumivex::test
