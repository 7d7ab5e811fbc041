#pragma once
// The one MuPDF context of a worker process.

#include <cstddef>
#include <string>

#include "trevalo_pdf/mupdf/mupdf.h"

namespace lumivex::mu {

/// Owns the process's fz_context. MuPDF's warnings go to the error stream,
/// capped so that a badly damaged file cannot flood it; its error messages
/// are not printed (every failure we care about reaches us as an exception).
class Context {
public:
    /// Throws OutOfMemory when the context cannot be allocated.
    explicit Context(std::size_t store_bytes = std::size_t{64} << 20);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    fz_context* get() const { return ctx_; }

private:
    fz_context* ctx_ = nullptr;
};

}  // namespace lumivex::mu
