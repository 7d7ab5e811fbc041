/*
 * Builds PDF files as plain text for tests. Each add call takes the next object number, and the
 * stream helpers wrap data in a dictionary with a computed /Length, deflating it first when asked.
 * build writes the objects in number order, notes each byte offset, and derives the
 * cross-reference table and trailer from those offsets. build_document adds two fonts and reserves
 * the page-tree number first so that every page can name its parent, then fills the tree in and
 * adds the catalog. It also has string-encoding helpers and a self-removing temporary directory.
 */
#include "support/pdf_writer.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace lumivex::test {

int PdfWriter::add(std::string body) {
    // Numbers start at 1 and only grow through here. Every number from 1 to next_ - 1 is therefore
    // in objects_, and 0 is left for the free head of the xref.
    const int num = next_++;
    objects_[num] = std::move(body);
    return num;
}

int PdfWriter::add_stream(std::string data, std::string dict_entries) {
    // /Length counts the data only, not the line breaks around it, so data "BT ET" gives /Length
    // 5.
    std::string body = "<< /Length " + std::to_string(data.size());
    if (!dict_entries.empty()) body += " " + dict_entries;
    body += " >>\nstream\n" + data + "\nendstream";
    return add(std::move(body));
}

int PdfWriter::add_flate_stream(const std::string& data, std::string dict_entries) {
    // A single piece repeated once.
    return add_flate_stream({{data, 1}}, std::move(dict_entries));
}

int PdfWriter::add_flate_stream(const std::vector<Piece>& pieces, std::string dict_entries) {
    // Run-length matching only: fast on the huge, repetitive streams some
    // tests build, and still ordinary zlib data. Nothing of the uncompressed
    // size is ever held in memory.
    z_stream z{};
    // windowBits 15 gives a zlib header and checksum, which is what /FlateDecode expects, rather
    // than raw deflate or gzip.
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15, 9, Z_RLE) != Z_OK)
        throw std::runtime_error("zlib initialisation failed");
    std::string packed;
    char out[1 << 16];
    // Drains output in 64 KiB chunks. A full buffer means deflate may have more to give, so the
    // loop goes on. With Z_FINISH it also repeats until the stream end is written.
    auto pump = [&](int flush) {
        int rc;
        do {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            rc = deflate(&z, flush);
            packed.append(out, sizeof out - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    };
    for (const Piece& piece : pieces) {
        for (std::size_t i = 0; i < piece.repeat; ++i) {
            // zlib's next_in is not const, but deflate only reads the input.
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.bytes.data()));
            z.avail_in = static_cast<uInt>(piece.bytes.size());
            // Each repetition hands deflate the same bytes again. The loop stops once an output
            // buffer comes back not full, which means all the input was taken.
            pump(Z_NO_FLUSH);
        }
    }
    pump(Z_FINISH);
    deflateEnd(&z);
    // The /Length that add_stream adds counts the compressed bytes.
    std::string entries = "/Filter /FlateDecode";
    if (!dict_entries.empty()) entries += " " + dict_entries;
    return add_stream(std::move(packed), std::move(entries));
}

// The "null" placeholder keeps the number in the xref even if set is never called for it.
int PdfWriter::reserve() { return add("null"); }

// at() throws std::out_of_range for a number never handed out, so set only replaces an existing
// object.
void PdfWriter::set(int num, std::string body) { objects_.at(num) = std::move(body); }

std::string PdfWriter::build(int root, const std::string& trailer_entries) const {
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets(static_cast<std::size_t>(next_), 0);
    // std::map iterates in ascending number, so the file lists objects in number order. offsets[0]
    // stays unused because entry 0 is the free one.
    for (const auto& [num, body] : objects_) {
        offsets[static_cast<std::size_t>(num)] = out.size();
        out += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    // One subsection from 0 with next_ entries. With objects 1 to 3, next_ is 4, giving "0 4" and
    // later /Size 4.
    out += "xref\n0 " + std::to_string(next_) + "\n0000000000 65535 f\r\n";
    for (int num = 1; num < next_; ++num) {
        char entry[32];
        // Each entry is 20 bytes: a ten-digit zero-padded offset, a space, generation 00000, a
        // space, "n" and CR LF.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", offsets[static_cast<std::size_t>(num)]);
        out += entry;
    }
    out += "trailer\n<< /Size " + std::to_string(next_) + " /Root " + std::to_string(root) + " 0 R";
    if (!trailer_entries.empty()) out += " " + trailer_entries;
    // startxref gives the byte offset of the "xref" keyword.
    out += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string build_document(PdfWriter& writer, const std::vector<PageSpec>& pages,
                           const std::string& catalog_entries, const std::string& trailer_entries) {
    const int font1 = writer.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const int font2 = writer.add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
    // Reserved before the pages because each page needs /Parent. Its /Kids are only known after
    // the loop.
    const int pages_num = writer.reserve();
    std::string kids;
    for (const PageSpec& page : pages) {
        // A page that names its own /Contents keeps them.
        std::string contents;
        // A plain substring test: any mention of /Contents in page_entries suppresses the
        // generated content stream.
        if (page.page_entries.find("/Contents") == std::string::npos)
            contents = "/Contents " + std::to_string(writer.add_stream(page.content)) + " 0 R ";
        const int page_num = writer.add(
            "<< /Type /Page /Parent " + std::to_string(pages_num) + " 0 R /MediaBox " + page.media_box +
            " /Resources << /Font << /F1 " + std::to_string(font1) + " 0 R /F2 " + std::to_string(font2) +
            " 0 R >> " + page.resource_entries + " >> " + contents + page.page_entries + " >>");
        kids += std::to_string(page_num) + " 0 R ";
    }
    // /Count is the number of specs, which equals the number of kids added.
    writer.set(pages_num, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    const int catalog =
        writer.add("<< /Type /Catalog /Pages " + std::to_string(pages_num) + " 0 R " + catalog_entries + " >>");
    return writer.build(catalog, trailer_entries);
}

std::string pdf_literal(const std::string& text) {
    std::string out = "(";
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + ")";
}

std::string pdf_utf16(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "<FEFF";
    auto unit = [&](unsigned u) {
        // Four hex digits, high nibble first, so U+00E9 gives 00E9.
        for (int shift = 12; shift >= 0; shift -= 4) out.push_back(hex[(u >> shift) & 0xF]);
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        unsigned cp;
        int len;
        // The lead byte alone sets the sequence length, so the text must be well-formed UTF-8.
        if (b < 0x80) { cp = b; len = 1; }
        else if (b < 0xE0) { cp = b & 0x1F; len = 2; }
        else if (b < 0xF0) { cp = b & 0x0F; len = 3; }
        else { cp = b & 0x07; len = 4; }
        for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += static_cast<std::size_t>(len);
        // Code points above the BMP become a surrogate pair. U+1F600 minus 0x10000 is 0xF600,
        // giving 0xD800 + 0x3D = D83D and 0xDC00 + 0x200 = DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return out + ">";
}

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "lumivex-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so the buffer must be writable.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a temporary directory");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing.
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(const std::string& name, const std::string& bytes) const {
    const auto file = path_ / name;
    // This lets `name` contain folders, as in "a/b.pdf".
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream state is checked after the write, so a failed open also throws.
    if (!out) throw std::runtime_error("cannot write " + file.string());
    return file;
}

}  // namespace lumivex::test
