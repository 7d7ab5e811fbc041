// Writes the documents the worker benchmarks run on:
//   one-page.pdf          a plain page of text
//   thousand-pages.pdf    1,000 pages of text, a table grid and a note each
//   million-objects.pdf   1,000,000 small objects beside one page
// Usage: bench_fixtures DIR

#include <cstdio>
#include <fstream>
#include <string>

#include "support/pdf_writer.h"

using lumivex::test::PageSpec;
using lumivex::test::PdfWriter;

namespace {

void save(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string text_page(int n) {
    std::string content = "0.9 g 60 100 480 600 re f 0 g 0.5 w\n";
    for (int row = 0; row < 20; ++row) content += "60 " + std::to_string(100 + row * 30) + " m 540 " + std::to_string(100 + row * 30) + " l S\n";
    content += "BT /F1 10 Tf 72 720 Td 12 TL\n";
    for (int line = 0; line < 50; ++line)
        content += "(Strana " + std::to_string(n) + ", radek " + std::to_string(line) +
                   ": Lorem ipsum dolor sit amet, consectetur adipiscing elit.) '\n";
    return content + "ET\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    {
        PdfWriter writer;
        save(dir + "/one-page.pdf", build_document(writer, {PageSpec(text_page(1))}));
    }
    {
        PdfWriter writer;
        std::vector<PageSpec> pages;
        for (int i = 1; i <= 1000; ++i) pages.emplace_back(text_page(i));
        save(dir + "/thousand-pages.pdf", build_document(writer, pages));
    }
    {
        PdfWriter writer;
        for (int i = 0; i < 1000000; ++i) writer.add("<< /N " + std::to_string(i) + " /K [1 2 3] >>");
        save(dir + "/million-objects.pdf", build_document(writer, {PageSpec("BT /F1 12 Tf 72 700 Td (x) Tj ET")}));
    }
    return 0;
}
