#pragma once
// The two kinds of failure that travel through the analysis.
//
// PdfError is an ordinary failure of the PDF library (a damaged object, a
// missing stream, a page that cannot be loaded). Guarded steps catch it and
// fall back to an empty list, a skipped item or a report line.
//
// OutOfMemory derives from std::bad_alloc, not from PdfError, so that no
// guard written as `catch (const PdfError&)` can absorb it: running out of
// memory always ends the analysis at the worker's top level, exactly like a
// std::bad_alloc thrown by our own containers.

#include <new>
#include <stdexcept>
#include <string>

namespace lumivex {

class PdfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class OutOfMemory : public std::bad_alloc {
public:
    explicit OutOfMemory(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

}  // namespace lumivex
