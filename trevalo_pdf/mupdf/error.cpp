#include "trevalo_pdf/mupdf/error.h"

#include <cstring>
#include <string>

#include "trevalo_pdf/errors.h"

namespace lumivex::mu {

namespace {

// fz_caught() loses the code when MuPDF rethrows through cleanup code that
// used fz_try itself, so the allocators' own messages are recognised too.
bool is_memory_failure(int code, const char* message) {
    if (code == FZ_ERROR_MEMORY) return true;
    for (const char* prefix : {"malloc of ", "realloc (", "calloc (", "malloc (", "calloc of "}) {
        if (std::strncmp(message, prefix, std::strlen(prefix)) == 0 && std::strstr(message, "failed"))
            return true;
    }
    return false;
}

}  // namespace

void throw_caught(fz_context* ctx) {
    const int code = fz_caught(ctx);
    std::string message = fz_caught_message(ctx);
    if (is_memory_failure(code, message.c_str())) throw OutOfMemory(std::move(message));
    throw PdfError(std::move(message));
}

}  // namespace lumivex::mu
