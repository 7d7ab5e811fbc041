// The whole analysis of an arbitrary byte string as a PDF file under one of
// several file names (see FILE_NAME_ENDINGS), as the worker runs it (without
// the worker's process limits: the fuzzer's own -malloc_limit_mb and
// -timeout stand in for them).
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

#include "fuzz_input.h"
#include "trevalo_pdf/driver.h"
#include "trevalo_pdf/text_report.h"

namespace {

/// Accepts and forgets everything.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// One file per name ending and process, rewritten for every input.
std::string g_paths[lumivex::fuzz::FILE_NAME_ENDING_COUNT];

void remove_files() {
    for (const std::string& path : g_paths)
        if (!path.empty()) ::unlink(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* dir = std::getenv("TMPDIR");
    for (std::size_t i = 0; i < lumivex::fuzz::FILE_NAME_ENDING_COUNT; ++i) {
        const std::string ending = lumivex::fuzz::FILE_NAME_ENDINGS[i];
        std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/lumivex-fuzz-XXXXXX" + ending;
        const int fd = ::mkstemps(pattern.data(), static_cast<int>(ending.size()));
        if (fd < 0) {
            std::perror("analysis_fuzz: mkstemps");
            std::abort();
        }
        ::close(fd);
        g_paths[i] = pattern;
    }
    std::atexit(remove_files);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte chooses the name; the rest is the file.
    const std::size_t ending = size > 0 ? data[0] % lumivex::fuzz::FILE_NAME_ENDING_COUNT : 0;
    const std::uint8_t* bytes = size > 0 ? data + 1 : data;
    const std::size_t length = size > 0 ? size - 1 : 0;
    const std::string& path = g_paths[ending];
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes, 1, length, f) != length || std::fclose(f) != 0) {
        std::perror("analysis_fuzz: writing the input file");
        std::abort();
    }

    NullBuffer sink;
    std::ostream out(&sink);
    lumivex::TextReport report(out);
    try {
        (void)lumivex::analyze_pdf_the_correct_way(path, report);
    } catch (const std::bad_alloc&) {
        // The worker's top level turns these into a diagnostic and status 1.
    } catch (const std::exception&) {
    }
    return 0;
}
