// How the worker opens a document: always as PDF whatever the file is
// called, and never as clean when a password keeps its content unreadable.

#include <gtest/gtest.h>

#include <string>

#include "support/collecting_sink.h"
#include "support/pdf_writer.h"
#include "support/report_text.h"
#include "support/run_program.h"
#include "trevalo_pdf/driver.h"

namespace lumivex::test {
namespace {

// The head of the single record that a user password produces, compared whole against the output.
const std::string PASSWORD_FINDING =
    "[!] Dokument je chráněn heslem a jeho obsah nelze zkontrolovat. Označuji dokument jako podezřelý.\n";

// A document with findings of several kinds, so that a report that reads
// nothing of it cannot pass for the same report.
std::string document_with_findings() {
    // Text in rendering mode 3, white text, visible text and a text annotation, so several
    // scanners have something to report.
    PdfWriter writer;
    const int note = writer.add("<< /Type /Annot /Subtype /Text /Rect [10 40 30 60] /Contents (Poznamka) >>");
    return build_document(writer, {{"BT 3 Tr /F1 12 Tf 72 700 Td (Neviditelne) Tj ET "
                                    "BT 1 1 1 rg /F1 12 Tf 72 600 Td (Bile) Tj ET "
                                    "BT /F1 12 Tf 72 500 Td (Viditelne) Tj ET",
                                    "/Annots [" + ref(note) + "]"}});
}

// One page of ordinary visible text, which the tests expect to give status 0.
std::string clean_document() {
    PdfWriter writer;
    return build_document(writer, {{"BT /F1 12 Tf 72 700 Td (Strana 1) Tj ET"}});
}

class DocumentOpening : public ::testing::Test {
protected:
    RunResult analyze(const std::filesystem::path& path) {
        return run_worker({"--mem-limit-mb", "512", path.string()});
    }

    /// `plain` encrypted by qpdf with the two passwords and `method`
    /// ("40", "128", "256"), written as `name`.
    std::filesystem::path encrypted(const std::string& name, const std::string& plain, const std::string& user,
                                    const std::string& owner, const std::string& method) {
        // The plain copy gets its own name, so the encrypted output is the only file called
        // `name`.
        const std::filesystem::path in = dir_.write("plain-" + name, plain);
        const std::filesystem::path out = dir_.path() / name;
        std::vector<std::string> argv = {QPDF_EXE};
        // 40 and 128 pass the weak-crypto option, and 128 also selects AES, which gives the RC4
        // 40, AES 128 and AES 256 named in ENCRYPTIONS.
        if (method == "40" || method == "128") argv.push_back("--allow-weak-crypto");
        argv.insert(argv.end(), {"--encrypt", user, owner, method});
        if (method == "128") argv.push_back("--use-aes=y");
        // `--` ends the options before the input and output paths.
        argv.insert(argv.end(), {"--", in.string(), out.string()});
        const RunResult r = run_program(argv);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_EQ(r.status, 0) << r.err;
        return out;
    }

    TempDir dir_;
};

struct Encryption {
    const char* name;
    const char* method;
};

const Encryption ENCRYPTIONS[] = {{"rc4-40", "40"}, {"aes-128", "128"}, {"aes-256", "256"}};

TEST_F(DocumentOpening, UserPasswordMakesTheDocumentSuspiciousAndUnread) {
    for (const Encryption& e : ENCRYPTIONS) {
        // A clean document and one with findings must give the same report, so the result cannot
        // depend on content.
        for (const auto& [label, plain] : {std::pair{"clean", clean_document()},
                                           std::pair{"findings", document_with_findings()}}) {
            SCOPED_TRACE(std::string(e.name) + " " + label);
            const std::string name = std::string("heslo-") + e.name + ".pdf";
            const RunResult r = analyze(encrypted(name, plain, "tajne", "vlastnik", e.method));
            EXPECT_EQ(r.status, 1);
            // The whole output is the head, one finding and the closing rule, with nothing from
            // the pages.
            EXPECT_EQ(r.out, report_head(name) + PASSWORD_FINDING + "\n--------------------\n");
            EXPECT_EQ(r.err, "");
        }
    }
}

TEST_F(DocumentOpening, UserPasswordIsOneDocumentLevelFindingRecord) {
    const std::filesystem::path path = encrypted("heslo.pdf", document_with_findings(), "tajne", "vlastnik", "256");
    testing_support::CollectingSink sink;
    // Runs the analysis in process with a collecting sink, to check the fields of the record
    // rather than the printed report.
    EXPECT_TRUE(analyze_pdf_the_correct_way(path.string(), sink));
    EXPECT_EQ(sink.file_name, "heslo.pdf");
    // No page was started, and the record sits on page 0, the document level.
    EXPECT_TRUE(sink.pages.empty());
    EXPECT_EQ(sink.finished_with, true);
    ASSERT_EQ(sink.records.size(), 1u);
    const Finding& finding = sink.records[0];
    EXPECT_EQ(finding.kind, "password_protected");
    EXPECT_TRUE(finding.is_finding());
    EXPECT_EQ(finding.page, 0);
    EXPECT_FALSE(finding.gap_before);
    EXPECT_EQ(finding.head + "\n", PASSWORD_FINDING);
    EXPECT_TRUE(finding.details.empty());
}

TEST_F(DocumentOpening, OwnerPasswordOnlyIsCheckedLikeTheUnencryptedCopy) {
    for (const auto& [label, plain] : {std::pair{"clean", clean_document()},
                                       std::pair{"findings", document_with_findings()}}) {
        // Report of the unencrypted copy, compared against each encrypted one.
        const RunResult expected = analyze(dir_.write(std::string("kopie-") + label + ".pdf", plain));
        for (const Encryption& e : ENCRYPTIONS) {
            SCOPED_TRACE(std::string(e.name) + " " + label);
            const std::string name = std::string("kopie-") + label + "-" + e.name + ".pdf";
            // With an empty user password the file opens without a password.
            const RunResult r = analyze(encrypted(name, plain, "", "vlastnik", e.method));
            EXPECT_EQ(r.status, expected.status);
            std::string report = expected.out;
            const std::string plain_head = report_head(std::string("kopie-") + label + ".pdf");
            ASSERT_EQ(report.rfind(plain_head, 0), 0u) << report;
            // Only the head names the file, so it is swapped for the encrypted file's head before
            // the comparison.
            report.replace(0, plain_head.size(), report_head(name));
            EXPECT_EQ(r.out, report);
        }
    }
    // The document with findings must have been read, not merely opened.
    const RunResult r = analyze(encrypted("s-nalezy.pdf", document_with_findings(), "", "vlastnik", "256"));
    // The annotation text and the mode-3 finding can appear only if the page content was actually
    // read.
    EXPECT_NE(r.out.find("    Text: 'Poznamka'\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(rendering mód 3)"), std::string::npos) << r.out;
}

// The same bytes under names that would choose another document handler.
const char* const FILE_NAMES[] = {"dokument.pdf", "dokument.html", "dokument.txt", "dokument.epub",
                                  "dokument.xps", "dokument",      "dokument.PDF", "stránka.htm"};

TEST_F(DocumentOpening, AnyFileNameIsReadAsPdf) {
    for (const auto& [label, bytes] : {std::pair{"clean", clean_document()},
                                       std::pair{"findings", document_with_findings()}}) {
        const RunResult expected = analyze(dir_.write(std::string("vzor-") + label + ".pdf", bytes));
        // The clean copy must pass with status 0, so a failure caused by a file name would show as
        // a change of status.
        ASSERT_TRUE(expected.status == 0 || label == std::string("findings"));
        const std::string expected_head = report_head(std::string("vzor-") + label + ".pdf");
        // The body after the head is the part that must not change with the name.
        const std::string body = expected.out.substr(expected_head.size());
        for (const char* name : FILE_NAMES) {
            SCOPED_TRACE(std::string(label) + " " + name);
            // Each label gets its own directory, so the same file names can be reused.
            std::filesystem::create_directories(dir_.path() / label);
            const RunResult r = analyze(dir_.write(std::string(label) + "/" + name, bytes));
            EXPECT_EQ(r.status, expected.status) << r.err;
            EXPECT_EQ(r.out, report_head(name) + body);
            EXPECT_EQ(r.err, expected.err);
        }
    }
}

TEST_F(DocumentOpening, AFileThatIsNoPdfIsAnOpeningErrorWhateverItsName) {
    // The empty file is read from its path, the others from memory.
    for (const char* bytes : {"", "<html><body>Ahoj</body></html>", "PK\x03\x04 kontejner"}) {
        for (const char* name : FILE_NAMES) {
            SCOPED_TRACE(std::string(name) + " <- " + bytes);
            std::filesystem::create_directories(dir_.path() / "spatne");
            const RunResult r = analyze(dir_.write(std::string("spatne/") + name, bytes));
            EXPECT_EQ(r.status, 1);
            // The output must start with the opening error, and the next check requires it to be
            // that single line.
            ASSERT_EQ(r.out.rfind("Chyba při otevírání PDF: ", 0), 0u) << r.out;
            EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "exactly one line";
        }
    }
}

}  // namespace
}  // namespace lumivex::test
