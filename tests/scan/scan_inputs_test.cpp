// Finding the files of a scan: PDFs in any letter case at any depth, named
// files as they are, and a clear problem for every path that gives nothing.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/pdf_writer.h"
#include "trevalo_scan/scan_inputs.h"

namespace lumivex::scan {
namespace {

namespace fs = std::filesystem;

using test::TempDir;

/// Creates a file that begins like a PDF and returns its path.
std::string pdf_file(const TempDir& dir, const std::string& relative) {
    // Only a PDF header is written, because these tests check which paths are gathered and not
    // what a worker makes of the contents. write creates any missing parent folders, which the
    // nested relative paths below rely on.
    return dir.write(relative, "%PDF-1.4\n").string();
}

TEST(HasPdfExtension, AnyLetterCase) {
    // Only the final suffix is compared, in any letter case, so "x.y.pDf" passes even though its
    // name has another dot before it.
    for (const char* name : {"a.pdf", "a.PDF", "a.Pdf", "x.y.pDf"}) EXPECT_TRUE(has_pdf_extension(name)) << name;
    // ".pdf" fails because a bare extension with no name in front does not count. "a.pdf.txt" and
    // "a.pdfx" show that the suffix must end the name exactly.
    for (const char* name : {".pdf", "a.pdf.txt", "apdf", "a.pd", "a.pdfx", ""})
        EXPECT_FALSE(has_pdf_extension(name)) << name;
}

TEST(CollectPath, FolderGivesEveryPdfAtAnyDepthSorted) {
    const TempDir dir;
    const std::string b = pdf_file(dir, "b.PDF");
    const std::string a = pdf_file(dir, "a.pdf");
    const std::string deep = pdf_file(dir, "sub/deeper/c.Pdf");
    // A file without a .pdf suffix is skipped even when its name looks like one, and
    // "readme.pdf.bak" shows this also holds inside subfolders.
    pdf_file(dir, "notes.txt");
    pdf_file(dir, "sub/readme.pdf.bak");
    ScanInputs inputs;
    collect_path(dir.path().string(), inputs);
    // The expected order is by full path string, so "a.pdf" comes before "b.PDF" and the file
    // under "sub/" comes last, whatever order the files were created in.
    EXPECT_EQ(inputs.files, (std::vector<std::string>{a, b, deep}));
    // A folder that yields at least one PDF records no problem, even though it also held other
    // files.
    EXPECT_TRUE(inputs.problems.empty());
}

TEST(CollectPath, NamedFileIsTakenWhateverItsName) {
    const TempDir dir;
    // A name with no extension at all is accepted when it is given directly, because the suffix
    // filter applies only while walking a folder.
    const std::string blob = pdf_file(dir, "3f2a9c");
    ScanInputs inputs;
    collect_path(blob, inputs);
    EXPECT_EQ(inputs.files, std::vector<std::string>{blob});
}

TEST(CollectPath, LinkedFolderInsideAFolderIsNotFollowed) {
    const TempDir dir;
    const std::string a = pdf_file(dir, "a.pdf");
    // The link points back at the folder itself, so following it would list a.pdf more than once.
    // A single entry in the result shows that linked folders are not entered.
    fs::create_directory_symlink(dir.path(), dir.path() / "loop");
    ScanInputs inputs;
    collect_path(dir.path().string(), inputs);
    EXPECT_EQ(inputs.files, std::vector<std::string>{a});
}

// One path that yields no files, together with the text expected after "path: ".
struct ProblemCase {
    const char* name;
    std::string relative;  ///< under the temporary folder
    std::string message_end;
};

class CollectProblemTest : public testing::TestWithParam<ProblemCase> {};

TEST_P(CollectProblemTest, NamesThePathAndWhy) {
    const TempDir dir;
    pdf_file(dir, "file.pdf");
    pdf_file(dir, "empty/notes.txt");
    // All cases share this setup: a plain file, a folder holding only a non-PDF file, and a link
    // to a target that is never created.
    fs::create_directory_symlink(dir.path() / "gone", dir.path() / "dangling");
    const std::string path = (dir.path() / GetParam().relative).string();
    ScanInputs inputs;
    collect_path(path, inputs);
    EXPECT_TRUE(inputs.files.empty());
    ASSERT_EQ(inputs.problems.size(), 1u);
    // Each problem is the path as given, then ": ", then the reason. The through_a_file case shows
    // the system error text appended in parentheses.
    EXPECT_EQ(inputs.problems[0], path + ": " + GetParam().message_end);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, CollectProblemTest,
    testing::Values(ProblemCase{"missing", "missing.pdf", "cesta neexistuje"},
                    ProblemCase{"dangling_link", "dangling", "cesta neexistuje"},
                    ProblemCase{"through_a_file", "file.pdf/x.pdf", "cestu nelze číst (Not a directory)"},
                    ProblemCase{"folder_without_pdf", "empty", "ve složce není žádný soubor PDF"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CollectPath, FolderThatCannotBeListed) {
    // The superuser ignores permission bits, so the locked folder would be listed and the test
    // would prove nothing.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    const TempDir dir;
    const std::string a = pdf_file(dir, "locked/a.pdf");
    const std::string b = pdf_file(dir, "open/b.pdf");
    // With every permission removed, listing "locked" fails, while the walk still goes on into
    // "open".
    fs::permissions(dir.path() / "locked", fs::perms::none);
    ScanInputs inputs;
    collect_path(dir.path().string(), inputs);
    // Permissions are restored before any assertion, so the folder can still be removed even when
    // the ASSERT below returns early.
    fs::permissions(dir.path() / "locked", fs::perms::owner_all);
    EXPECT_EQ(inputs.files, std::vector<std::string>{b});
    ASSERT_EQ(inputs.problems.size(), 1u);
    EXPECT_EQ(inputs.problems[0], (dir.path() / "locked").string() + ": složku nelze číst (Permission denied)");
}

TEST(ReadPathList, OnePathPerLineBlanksKept) {
    std::istringstream in("a.pdf\r\n\n dir with blanks \nlast");
    // "\r\n" ends a line just like "\n" and the "\r" is dropped. The empty line is skipped, spaces
    // at both ends are kept, and a last line without a newline still counts.
    EXPECT_EQ(read_path_list(in), (std::vector<std::string>{"a.pdf", " dir with blanks ", "last"}));
}

}  // namespace
}  // namespace lumivex::scan
