// The worker's page pictures (--pictures DIR), through the real executable:
// they never change the report or the exit status.

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/pdf_writer.h"
#include "support/run_program.h"

namespace lumivex::test {
namespace {

// Page 1 clean; page 2 with text under a blue box and text off the page.
std::string document() {
    PdfWriter writer;
    return build_document(writer, {{"BT /F1 10 Tf 20 150 Td (Obsah) Tj ET", "", "", "[0 0 200 200]"},
                                   {"BT /F1 10 Tf 20 100 Td (tajne) Tj ET 0 0 1 rg 10 90 150 40 re f "
                                    "0 g BT /F1 10 Tf -60 40 Td (pryc) Tj ET",
                                    "", "", "[0 0 200 200]"}});
}

std::string clean_document() {
    PdfWriter writer;
    return build_document(writer, {{"BT /F1 10 Tf 20 150 Td (Obsah) Tj ET", "", "", "[0 0 200 200]"}});
}

TEST(WorkerPictures, ReportAndStatusStayTheSame) {
    TempDir dir;
    const std::string pdf = dir.write("doc.pdf", document()).string();
    std::filesystem::create_directory(dir.path() / "pics");
    const RunResult plain = run_worker({pdf});
    const RunResult pictured = run_worker({"--pictures", (dir.path() / "pics").string(), pdf});
    EXPECT_EQ(pictured.out, plain.out);
    EXPECT_EQ(pictured.status, plain.status);
    EXPECT_EQ(pictured.status, 1);
    EXPECT_EQ(pictured.err, plain.err);

    EXPECT_FALSE(std::filesystem::exists(dir.path() / "pics" / "page-1.png"));
    const QImage picture(QString::fromStdString((dir.path() / "pics" / "page-2.png").string()));
    ASSERT_FALSE(picture.isNull());
    // The off-page text widens the picture to the left: 1000 px stay the long side.
    EXPECT_EQ(picture.width(), 1000);
    EXPECT_LT(picture.height(), 1000);

    std::ifstream in(dir.path() / "pics" / "findings.json");
    const auto index = nlohmann::json::parse(in);
    ASSERT_GE(index["findings"].size(), 2u);
    for (const auto& [number, finding] : index["findings"].items()) {
        SCOPED_TRACE(number);
        EXPECT_EQ(finding["page"], 2);
        EXPECT_EQ(finding["class"], "finding");
        EXPECT_TRUE(finding.contains("place"));
        EXPECT_NE(plain.out.find(finding["head"].get<std::string>()), std::string::npos);
    }
    // Numbered in report order: the covered text comes before the text off
    // the page in the report, and so in the numbers.
    const std::string first = index["findings"]["1"]["head"];
    const std::string last = index["findings"][std::to_string(index["findings"].size())]["head"];
    EXPECT_LT(plain.out.find(first), plain.out.rfind(last));
}

TEST(WorkerPictures, DamagedFileWarnsOnlyOnce) {
    // A wrong cross-reference offset: MuPDF warns while it repairs the file,
    // and would warn again when the pictures open it.
    std::string bytes = document();
    const std::size_t at = bytes.rfind("startxref\n");
    ASSERT_NE(at, std::string::npos);
    bytes = bytes.substr(0, at) + "startxref\n7\n%%EOF\n";
    TempDir dir;
    const std::string pdf = dir.write("damaged.pdf", bytes).string();
    std::filesystem::create_directory(dir.path() / "pics");
    const RunResult plain = run_worker({pdf});
    ASSERT_NE(plain.err.find("MuPDF"), std::string::npos) << plain.err;
    const RunResult pictured = run_worker({"--pictures", (dir.path() / "pics").string(), pdf});
    EXPECT_EQ(pictured.out, plain.out);
    EXPECT_EQ(pictured.err, plain.err);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "pics" / "page-2.png"));
}

TEST(WorkerPictures, CleanDocumentLeavesTheFolderEmpty) {
    TempDir dir;
    const std::string pdf = dir.write("clean.pdf", clean_document()).string();
    const RunResult r = run_worker({"--pictures", (dir.path() / "pics").string(), pdf});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "pics"));
}

TEST(WorkerPictures, FolderThatCannotBeWrittenCostsOnlyThePictures) {
    TempDir dir;
    const std::string pdf = dir.write("doc.pdf", document()).string();
    const RunResult plain = run_worker({pdf});
    const RunResult r = run_worker({"--pictures", (dir.path() / "missing").string(), pdf});
    EXPECT_EQ(r.out, plain.out);
    EXPECT_EQ(r.status, plain.status);
    EXPECT_NE(r.err.find("Obrázek strany 2 nelze vytvořit: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Seznam nálezů k obrázkům nelze uložit: "), std::string::npos) << r.err;
}

TEST(WorkerPictures, OptionWithoutItsFolderIsAUsageError) {
    const RunResult r = run_worker({"x.pdf", "--pictures"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace lumivex::test
