#pragma once
// A borrowed view of a PDF object, for walking dictionaries and arrays. The
// object belongs to its document, which must outlive the view. Lookups that
// resolve references can fail and then throw PdfError.

#include <string>

#include "trevalo_pdf/mupdf/mupdf.h"

namespace lumivex::mu {

class ObjRef {
public:
    ObjRef() = default;
    ObjRef(fz_context* ctx, pdf_obj* obj) : ctx_(ctx), obj_(obj) {}

    pdf_obj* get() const { return obj_; }
    explicit operator bool() const { return obj_ != nullptr; }

    /// The entry `key` of a dictionary as stored (a reference stays one, so
    /// object_number() sees it; the other accessors resolve it), or a null view.
    ObjRef get(const char* key) const;
    /// Length of an array (0 for anything else).
    int array_length() const;
    /// Element `i` of an array, as stored (see get()).
    ObjRef at(int i) const;

    bool is_dict() const;
    bool is_array() const;
    bool is_stream() const;
    bool is_null() const;
    bool is_name(const char* name) const;

    /// Object number of an indirect reference (0 for a direct object).
    int object_number() const;
    /// An integer value (0 for anything that is not a number).
    long long to_integer() const;
    /// A string decoded as a PDF text string (UTF-16, UTF-8 or
    /// PDFDocEncoding) into UTF-8; "" for anything that is not a string.
    std::string text_string() const;

private:
    fz_context* ctx_ = nullptr;
    pdf_obj* obj_ = nullptr;
};

}  // namespace lumivex::mu
