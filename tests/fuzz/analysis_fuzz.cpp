// The whole analysis of an arbitrary byte string as a PDF file, as the
// worker runs it (without the worker's process limits: the fuzzer's own
// -malloc_limit_mb and -timeout stand in for them).
//
// MuPDF is linked as Debian built it, uninstrumented; a crash inside it is
// reported by ASan all the same, with MuPDF's frames at the top.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <ostream>
#include <streambuf>
#include <string>

#include "trevalo_pdf/driver.h"
#include "trevalo_pdf/text_report.h"

namespace {

/// Accepts and forgets everything.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

std::string g_path;

void remove_file() {
    if (!g_path.empty()) ::unlink(g_path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // One file per process, rewritten for every input. Its name ends in
    // ".pdf": MuPDF picks the document handler by the extension.
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/lumivex-fuzz-XXXXXX.pdf";
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0) {
        std::perror("analysis_fuzz: mkstemps");
        std::abort();
    }
    ::close(fd);
    g_path = pattern;
    std::atexit(remove_file);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(g_path.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) {
        std::perror("analysis_fuzz: writing the input file");
        std::abort();
    }

    NullBuffer sink;
    std::ostream out(&sink);
    lumivex::TextReport report(out);
    try {
        (void)lumivex::analyze_pdf_the_correct_way(g_path, report);
    } catch (const std::bad_alloc&) {
        // The worker's top level turns these into a diagnostic and status 1.
    } catch (const std::exception&) {
    }
    return 0;
}
