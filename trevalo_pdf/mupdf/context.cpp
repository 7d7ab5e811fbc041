#include "trevalo_pdf/mupdf/context.h"

#include <cstdio>
#include <set>
#include <string>

#include "trevalo_pdf/errors.h"

namespace lumivex::mu {

namespace {

// A damaged file can make MuPDF warn about the same thing thousands of
// times: each distinct warning is written once, and at most MAX_WARNINGS.
constexpr std::size_t MAX_WARNINGS = 20;

struct WarningSink {
    std::set<std::string> written;
    long dropped = 0;
};

WarningSink g_warnings;

void on_warning(void* user, const char* message) noexcept {
    auto* sink = static_cast<WarningSink*>(user);
    try {
        if (sink->written.size() < MAX_WARNINGS && sink->written.insert(message).second) {
            std::fprintf(stderr, "MuPDF varování: %s\n", message);
            std::fflush(stderr);
            return;
        }
    } catch (...) {
        // Out of memory while remembering the message: count it as left out.
    }
    ++sink->dropped;
}

void on_error(void*, const char*) noexcept {}

}  // namespace

Context::Context(std::size_t store_bytes) {
    ctx_ = fz_new_context(nullptr, nullptr, store_bytes);
    if (!ctx_) throw OutOfMemory("cannot create the MuPDF context");
    fz_set_warning_callback(ctx_, on_warning, &g_warnings);
    fz_set_error_callback(ctx_, on_error, nullptr);
    fz_try(ctx_) fz_register_document_handlers(ctx_);
    fz_catch(ctx_) {
        fz_drop_context(ctx_);
        ctx_ = nullptr;
        throw OutOfMemory("cannot register the MuPDF document handlers");
    }
}

Context::~Context() {
    fz_flush_warnings(ctx_);
    if (g_warnings.dropped > 0) {
        std::fprintf(stderr, "MuPDF: dalších %ld varování vynecháno (opakovaná nebo nad limit).\n", g_warnings.dropped);
        std::fflush(stderr);
        g_warnings.dropped = 0;  // a later context reports only its own
    }
    fz_drop_context(ctx_);
}

}  // namespace lumivex::mu
