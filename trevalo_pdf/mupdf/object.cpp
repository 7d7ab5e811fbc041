#include "trevalo_pdf/mupdf/object.h"

#include <cstring>

#include "trevalo_pdf/mupdf/error.h"

namespace lumivex::mu {

ObjRef ObjRef::get(const char* key) const {
    pdf_obj* value = nullptr;
    fz_var(value);
    fz_try(ctx_) value = pdf_dict_gets(ctx_, obj_, key);
    fz_catch(ctx_) throw_caught(ctx_);
    return {ctx_, value};
}

int ObjRef::array_length() const {
    int length = 0;
    fz_var(length);
    fz_try(ctx_) length = pdf_array_len(ctx_, obj_);
    fz_catch(ctx_) throw_caught(ctx_);
    return length;
}

ObjRef ObjRef::at(int i) const {
    pdf_obj* value = nullptr;
    fz_var(value);
    fz_try(ctx_) value = pdf_array_get(ctx_, obj_, i);
    fz_catch(ctx_) throw_caught(ctx_);
    return {ctx_, value};
}

bool ObjRef::is_dict() const {
    int result = 0;
    fz_var(result);
    fz_try(ctx_) result = pdf_is_dict(ctx_, obj_);
    fz_catch(ctx_) throw_caught(ctx_);
    return result != 0;
}

bool ObjRef::is_array() const {
    int result = 0;
    fz_var(result);
    fz_try(ctx_) result = pdf_is_array(ctx_, obj_);
    fz_catch(ctx_) throw_caught(ctx_);
    return result != 0;
}

bool ObjRef::is_stream() const {
    int result = 0;
    fz_var(result);
    fz_try(ctx_) result = pdf_is_stream(ctx_, obj_);
    fz_catch(ctx_) throw_caught(ctx_);
    return result != 0;
}

bool ObjRef::is_null() const {
    int result = 1;
    fz_var(result);
    fz_try(ctx_) result = pdf_is_null(ctx_, obj_);
    fz_catch(ctx_) throw_caught(ctx_);
    return result != 0;
}

bool ObjRef::is_name(const char* name) const {
    int result = 0;
    fz_var(result);
    fz_try(ctx_) result = pdf_is_name(ctx_, obj_) && !std::strcmp(pdf_to_name(ctx_, obj_), name);
    fz_catch(ctx_) throw_caught(ctx_);
    return result != 0;
}

int ObjRef::object_number() const {
    int num = 0;
    fz_var(num);
    fz_try(ctx_) num = pdf_to_num(ctx_, obj_);
    fz_catch(ctx_) throw_caught(ctx_);
    return num;
}

long long ObjRef::to_integer() const {
    int64_t value = 0;
    fz_var(value);
    fz_try(ctx_) value = pdf_to_int64(ctx_, obj_);
    fz_catch(ctx_) throw_caught(ctx_);
    return value;
}

std::string ObjRef::text_string() const {
    const char* text = nullptr;
    fz_var(text);
    fz_try(ctx_) text = pdf_to_text_string(ctx_, obj_);
    fz_catch(ctx_) throw_caught(ctx_);
    return text ? std::string(text) : std::string();
}

}  // namespace lumivex::mu
