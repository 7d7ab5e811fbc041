#include "trevalo_pdf/mupdf/context.h"

#include <cstdio>

#include "trevalo_pdf/errors.h"

namespace lumivex::mu {

namespace {

// MuPDF already folds runs of one repeated warning into a single line; this
// caps the total.
constexpr int kMaxWarnings = 20;

struct WarningSink {
    int written = 0;
    int dropped = 0;
};

WarningSink g_warnings;

void on_warning(void* user, const char* message) {
    auto* sink = static_cast<WarningSink*>(user);
    if (sink->written < kMaxWarnings) {
        ++sink->written;
        std::fprintf(stderr, "MuPDF varování: %s\n", message);
        std::fflush(stderr);
    } else {
        ++sink->dropped;
    }
}

void on_error(void*, const char*) {}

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
        std::fprintf(stderr, "MuPDF: dalších %d varování vynecháno.\n", g_warnings.dropped);
        std::fflush(stderr);
    }
    fz_drop_context(ctx_);
}

}  // namespace lumivex::mu
