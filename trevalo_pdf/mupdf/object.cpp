/*
 * Implements the ObjRef accessors. Each one runs a single MuPDF query on the held object through
 * guarded_call with the view's own context, so a failing lookup reaches the caller as the PdfError
 * the header describes. Each result comes back as a new view on the same context or as a plain C++
 * value.
 */
#include "trevalo_pdf/mupdf/object.h"

#include <cstring>

#include "trevalo_pdf/mupdf/guard.h"

namespace lumivex::mu {

// A missing key gives a view whose object is null, which tests false through operator bool.
ObjRef ObjRef::get(const char* key) const {
    return {ctx_, guarded_call(ctx_, [&] { return pdf_dict_gets(ctx_, obj_, key); })};
}

int ObjRef::array_length() const {
    return guarded_call(ctx_, [&] { return pdf_array_len(ctx_, obj_); });
}

ObjRef ObjRef::at(int i) const {
    return {ctx_, guarded_call(ctx_, [&] { return pdf_array_get(ctx_, obj_, i); })};
}

bool ObjRef::is_dict() const {
    return guarded_call(ctx_, [&] { return pdf_is_dict(ctx_, obj_); }) != 0;
}

bool ObjRef::is_array() const {
    return guarded_call(ctx_, [&] { return pdf_is_array(ctx_, obj_); }) != 0;
}

bool ObjRef::is_stream() const {
    return guarded_call(ctx_, [&] { return pdf_is_stream(ctx_, obj_); }) != 0;
}

bool ObjRef::is_null() const {
    return guarded_call(ctx_, [&] { return pdf_is_null(ctx_, obj_); }) != 0;
}

// The && stops early on a non-name, so pdf_to_name is compared only for real names. strcmp gives 0
// on a match, and ! turns that into true.
bool ObjRef::is_name(const char* name) const {
    return guarded_call(ctx_, [&] {
        return pdf_is_name(ctx_, obj_) && !std::strcmp(pdf_to_name(ctx_, obj_), name);
    });
}

int ObjRef::object_number() const {
    return guarded_call(ctx_, [&] { return pdf_to_num(ctx_, obj_); });
}

long long ObjRef::to_integer() const {
    return guarded_call(ctx_, [&] { return static_cast<long long>(pdf_to_int64(ctx_, obj_)); });
}

std::string ObjRef::text_string() const {
    // A null result becomes "" rather than a std::string built from a null pointer.
    const char* text = guarded_call(ctx_, [&] { return pdf_to_text_string(ctx_, obj_); });
    return text ? std::string(text) : std::string();
}

}  // namespace lumivex::mu
