#pragma once
// Turning a caught MuPDF error into a C++ exception.
//
// The rules for every guarded call in this folder:
//   - an fz_try block holds only C calls and plain C variables: no C++ object
//     with a destructor, no return, no throw;
//   - locals assigned inside fz_try and read afterwards are fz_var()'d;
//   - the fz_catch block calls throw_caught(ctx), which is safe there because
//     MuPDF's exception frame is already popped;
//   - C++ exceptions never cross into MuPDF: device and walker callbacks catch
//     everything and report a failure with fz_throw after their C++ objects died.

#include "trevalo_pdf/mupdf/mupdf.h"

namespace lumivex::mu {

/// Throws OutOfMemory for MuPDF's memory errors and PdfError for all others,
/// carrying MuPDF's message. Call only inside fz_catch.
[[noreturn]] void throw_caught(fz_context* ctx);

}  // namespace lumivex::mu
