#pragma once
// The one guarded call and the one owning handle of the MuPDF facade.

#include <exception>
#include <type_traits>
#include <utility>

#include "trevalo_pdf/mupdf/error.h"

namespace lumivex::mu {

/// Runs `call` inside fz_try and returns its result; a MuPDF error becomes
/// PdfError or OutOfMemory (see throw_caught). `call` may only make C calls
/// on plain C values: a MuPDF throw jumps over its frame, so it must own
/// nothing with a destructor (a lambda capturing by reference qualifies).
template <typename Call>
auto guarded_call(fz_context* ctx, const Call& call) -> decltype(call()) {
    static_assert(std::is_trivially_destructible_v<Call>, "a guarded call owns nothing");
    using Result = decltype(call());
    if constexpr (std::is_void_v<Result>) {
        fz_try(ctx) call();
        fz_catch(ctx) throw_caught(ctx);
    } else {
        static_assert(std::is_trivially_copyable_v<Result>, "a guarded call returns plain C data");
        Result result{};
        fz_var(result);
        fz_try(ctx) result = call();
        fz_catch(ctx) throw_caught(ctx);
        return result;
    }
}

/// The other direction: runs C++ `code` inside a device or path-walker
/// callback. A C++ exception is kept in `failure` and becomes a MuPDF abort
/// once `code` has returned; the replay's caller rethrows it (see replay()).
template <typename Code>
void guarded_callback(fz_context* ctx, std::exception_ptr& failure, const Code& code) {
    // The throw below jumps over the caller's frame, where `code` still lives.
    static_assert(std::is_trivially_destructible_v<Code>, "a guarded callback owns nothing");
    bool failed = false;
    try {
        code();
    } catch (...) {
        failure = std::current_exception();
        failed = true;
    }
    if (failed) fz_throw(ctx, FZ_ERROR_ABORT, "a device callback failed");
}

/// Owns one MuPDF object and drops it with `Drop` when it dies. Move-only;
/// a moved-from handle holds nothing. Borrowed objects are never wrapped.
template <typename T, void (*Drop)(fz_context*, T*)>
class Owned {
public:
    Owned() noexcept = default;
    Owned(fz_context* ctx, T* object) noexcept : ctx_(ctx), object_(object) {}
    Owned(Owned&& other) noexcept : ctx_(other.ctx_), object_(std::exchange(other.object_, nullptr)) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) {
            reset();
            ctx_ = other.ctx_;
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() { reset(); }

    T* get() const noexcept { return object_; }
    fz_context* context() const noexcept { return ctx_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

    /// Drops the object now (MuPDF's drop functions never throw).
    void reset() noexcept {
        if (object_) Drop(ctx_, object_);
        object_ = nullptr;
    }

private:
    fz_context* ctx_ = nullptr;
    T* object_ = nullptr;
};

using OwnedDocument = Owned<fz_document, fz_drop_document>;
using OwnedPage = Owned<fz_page, fz_drop_page>;
using OwnedDisplayList = Owned<fz_display_list, fz_drop_display_list>;
using OwnedTextPage = Owned<fz_stext_page, fz_drop_stext_page>;
using OwnedBuffer = Owned<fz_buffer, fz_drop_buffer>;
using OwnedDevice = Owned<fz_device, fz_drop_device>;
using OwnedPixmap = Owned<fz_pixmap, fz_drop_pixmap>;

}  // namespace lumivex::mu
