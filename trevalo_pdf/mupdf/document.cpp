#include "trevalo_pdf/mupdf/document.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <utility>

#include "trevalo_pdf/errors.h"
#include "trevalo_pdf/mupdf/guard.h"

namespace lumivex::mu {

namespace {

// Copies the buffer's bytes and drops it.
std::string take_buffer(fz_context* ctx, fz_buffer* buffer) {
    const OwnedBuffer owned(ctx, buffer);
    unsigned char* data = nullptr;
    const std::size_t length = fz_buffer_storage(ctx, buffer, &data);
    return std::string(reinterpret_cast<const char*>(data), length);
}

// Files up to this size are read through a memory mapping: MuPDF then finds
// each object without a seek and a read call of its own, which dominates the
// time of a scan over very many objects. Larger files are read as a stream so
// that they do not take that much of the worker's address space.
constexpr off_t LARGEST_MAPPED_FILE = off_t{256} << 20;

// How MuPDF's page lookup (pdf_lookup_page_loc) finds page `n`: starting at
// /Root /Pages with n pages still to skip, it goes through the node's /Kids
// in order. A kid that is an inner node (its /Type is /Pages, or it has no
// /Type but /Kids and no /MediaBox) is entered when fewer pages remain to
// skip than its /Count, and otherwise its /Count is skipped; the lookup never
// comes back out of a node it entered. Any other kid is taken for a page: it
// is the one found when nothing remains to skip, and otherwise counts one.
// The lookup fails at a node without kids, at a node it already entered on
// the way down, and when a node's kids run out.
//
// PlaceWalk follows every way down the lookup could take and notes the index
// each kid taken for a page would be found at. It only narrows by what the
// lookup demands of every index it finds (the kid's place, the /Count of each
// node entered), so it may note more places than there are, never fewer.

// Trees walked further than this are left alone: the walk would take longer
// than the pages it could spare.
constexpr long long MOST_KIDS_WALKED = 1'000'000;
constexpr int DEEPEST_NODE_WALKED = 256;

struct NodeKids {
    int number;  // object number of the node, 0 for a direct object
    pdf_obj* kids;
    int length;
};

struct KidShape {
    int inner;  // the lookup enters it rather than taking it for a page
    int count;  // its /Count, read as the lookup reads it
};

NodeKids node_kids(fz_context* ctx, pdf_obj* node) {
    return guarded_call(ctx, [&] {
        pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
        return NodeKids{pdf_to_num(ctx, node), kids, pdf_array_len(ctx, kids)};
    });
}

pdf_obj* kid_at(fz_context* ctx, pdf_obj* kids, int i) {
    return guarded_call(ctx, [&] { return pdf_array_get(ctx, kids, i); });
}

KidShape kid_shape(fz_context* ctx, pdf_obj* kid) {
    return guarded_call(ctx, [&] {
        pdf_obj* type = pdf_dict_get(ctx, kid, PDF_NAME(Type));
        const int inner = type ? pdf_name_eq(ctx, type, PDF_NAME(Pages))
                               : pdf_dict_get(ctx, kid, PDF_NAME(Kids)) && !pdf_dict_get(ctx, kid, PDF_NAME(MediaBox));
        return KidShape{inner, inner ? pdf_dict_get_int(ctx, kid, PDF_NAME(Count)) : 0};
    });
}

class PlaceWalk {
public:
    explicit PlaceWalk(fz_context* ctx) : ctx_(ctx) {}

    // Enters `node`, where the lookup arrives for the indices from `first`
    // up to (not including) `end`, as index `first` + the pages still to
    // skip. False when the walk gave up.
    bool enter(pdf_obj* node, long long first, long long end, int depth) {
        if (depth > DEEPEST_NODE_WALKED) return false;
        const NodeKids here = node_kids(ctx_, node);
        if (here.length == 0) return true;
        if (here.number > 0 && std::find(path_.begin(), path_.end(), here.number) != path_.end()) return true;
        path_.push_back(here.number);
        long long place = first;
        for (int i = 0; i < here.length; ++i) {
            if (++kids_walked_ > MOST_KIDS_WALKED) return false;
            pdf_obj* kid = kid_at(ctx_, here.kids, i);
            const KidShape shape = kid_shape(ctx_, kid);
            if (!shape.inner) {
                if (place >= 0 && place < end) places.push_back(static_cast<int>(place));
                ++place;
                continue;
            }
            // A /Count may be negative: the places after the kid then move back.
            const long long kid_end = std::min(end, place + shape.count);
            if (kid_end > std::max(place, 0LL) && !enter(kid, place, kid_end, depth + 1)) return false;
            place += shape.count;
        }
        path_.pop_back();
        return true;
    }

    std::vector<int> places;

private:
    fz_context* ctx_;
    std::vector<int> path_;  // object numbers of the nodes entered on the way down
    long long kids_walked_ = 0;
};

}  // namespace

struct Document::MappedFile {
    void* data = MAP_FAILED;
    std::size_t size = 0;

    ~MappedFile() {
        if (data != MAP_FAILED) munmap(data, size);
    }

    // Maps a regular, non-empty file of moderate size; null otherwise.
    static std::unique_ptr<MappedFile> map(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        std::unique_ptr<MappedFile> file;
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= LARGEST_MAPPED_FILE) {
            file = std::make_unique<MappedFile>();
            file->size = static_cast<std::size_t>(st.st_size);
            file->data = mmap(nullptr, file->size, PROT_READ, MAP_PRIVATE, fd, 0);
            if (file->data == MAP_FAILED) file.reset();
        }
        ::close(fd);
        return file;
    }
};

// ---------------------------------------------------------------- Document

Document::Document(fz_context* ctx, fz_document* doc, std::unique_ptr<MappedFile> mapping)
    : ctx_(ctx), mapping_(std::move(mapping)), doc_(ctx, doc), pdf_(pdf_specifics(ctx, doc)) {}

Document::Document(Document&& other) noexcept
    : ctx_(other.ctx_),
      mapping_(std::move(other.mapping_)),
      doc_(std::move(other.doc_)),
      pdf_(std::exchange(other.pdf_, nullptr)) {}

Document::~Document() = default;

Document Document::open(const Context& context, const std::string& path) {
    fz_context* ctx = context.get();
    std::unique_ptr<MappedFile> mapping = MappedFile::map(path);
    const auto* data = mapping ? static_cast<const unsigned char*>(mapping->data) : nullptr;
    const std::size_t size = mapping ? mapping->size : 0;
    const char* name = path.c_str();

    // Always MuPDF's PDF handler: the generic opener would choose one by the
    // file name, and the same PDF named x.html would be read as HTML.
    pdf_document* pdf = nullptr;
    fz_stream* stream = nullptr;
    fz_var(pdf);
    fz_var(stream);
    fz_try(ctx) {
        if (data) {
            stream = fz_open_memory(ctx, data, size);
            pdf = pdf_open_document_with_stream(ctx, stream);
        } else {
            pdf = pdf_open_document(ctx, name);
        }
    }
    fz_always(ctx) fz_drop_stream(ctx, stream);
    fz_catch(ctx) throw_caught(ctx);
    return Document(ctx, &pdf->super, std::move(mapping));
}

bool Document::needs_password() const {
    return guarded_call(ctx_, [&] { return fz_needs_password(ctx_, doc_.get()); }) != 0;
}

int Document::count_pages() const {
    return guarded_call(ctx_, [&] { return fz_count_pages(ctx_, doc_.get()); });
}

Page Document::load_page(int index) const {
    return Page(ctx_, guarded_call(ctx_, [&] { return fz_load_page(ctx_, doc_.get(), index); }));
}

std::optional<std::vector<int>> Document::page_tree_places(int page_count) const {
    if (!pdf_) return std::nullopt;
    // With a linearized file read as it arrives, or with the page tree's map
    // loaded, MuPDF finds pages without the lookup.
    if (pdf_->file_reading_linearly || pdf_->linear_page_count != 0 || pdf_->fwd_page_map) return std::nullopt;
    pdf_obj* root =
        guarded_call(ctx_, [&] { return pdf_dict_getp(ctx_, pdf_trailer(ctx_, pdf_), "Root/Pages"); });
    PlaceWalk walk(ctx_);
    if (root && !walk.enter(root, 0, page_count, 0)) return std::nullopt;
    std::sort(walk.places.begin(), walk.places.end());
    walk.places.erase(std::unique(walk.places.begin(), walk.places.end()), walk.places.end());
    return std::move(walk.places);
}

bool Document::was_repaired() const {
    if (!pdf_) return false;
    return guarded_call(ctx_, [&] { return pdf_was_repaired(ctx_, pdf_); }) != 0;
}

int Document::xref_length() const {
    if (!pdf_) return 0;
    return guarded_call(ctx_, [&] { return pdf_xref_len(ctx_, pdf_); });
}

std::string Document::object_text(int num, bool tight) const {
    if (!pdf_) throw PdfError("not a PDF document");
    pdf_obj* obj = nullptr;
    fz_buffer* buffer = nullptr;
    fz_output* out = nullptr;
    fz_var(obj);
    fz_var(buffer);
    fz_var(out);
    fz_try(ctx_) {
        obj = pdf_load_object(ctx_, pdf_, num);
        buffer = fz_new_buffer(ctx_, 256);
        out = fz_new_output_with_buffer(ctx_, buffer);
        pdf_print_obj(ctx_, out, obj, tight ? 1 : 0, 0);
        fz_close_output(ctx_, out);
    }
    fz_always(ctx_) {
        fz_drop_output(ctx_, out);
        pdf_drop_obj(ctx_, obj);
    }
    fz_catch(ctx_) {
        fz_drop_buffer(ctx_, buffer);
        throw_caught(ctx_);
    }
    return take_buffer(ctx_, buffer);
}

std::string Document::stream_data(int num) const {
    if (!pdf_) throw PdfError("not a PDF document");
    return take_buffer(ctx_, guarded_call(ctx_, [&] { return pdf_load_stream_number(ctx_, pdf_, num); }));
}

void Document::mark_object_cache() const {
    if (!pdf_) return;
    guarded_call(ctx_, [&] { pdf_mark_xref(ctx_, pdf_); });
}

void Document::trim_object_cache() const {
    if (!pdf_) return;
    guarded_call(ctx_, [&] { pdf_clear_xref_to_mark(ctx_, pdf_); });
}

std::string Document::stream_data(ObjRef stream) const {
    if (!stream) throw PdfError("object is not a stream");
    return take_buffer(ctx_, guarded_call(ctx_, [&] { return pdf_load_stream(ctx_, stream.get()); }));
}

std::optional<std::string> Document::info_entry(const char* key) const {
    const std::string name = std::string("info:") + key;
    const char* c_name = name.c_str();
    fz_document* doc = doc_.get();
    const int size = guarded_call(ctx_, [&] { return fz_lookup_metadata(ctx_, doc, c_name, nullptr, 0); });
    if (size <= 0) return std::nullopt;

    std::string value(static_cast<std::size_t>(size), '\0');
    char* data = value.data();
    guarded_call(ctx_, [&] { fz_lookup_metadata(ctx_, doc, c_name, data, size); });
    value.resize(static_cast<std::size_t>(size) - 1);
    return value;
}

ObjRef Document::catalog() const {
    if (!pdf_) return {};
    return {ctx_, guarded_call(ctx_, [&] { return pdf_dict_get(ctx_, pdf_trailer(ctx_, pdf_), PDF_NAME(Root)); })};
}

std::set<int> Document::off_optional_content_groups() const {
    std::set<int> off;
    const ObjRef properties = catalog().get("OCProperties");
    const ObjRef groups = properties.get("OCGs");
    const int count = groups.array_length();
    if (count == 0) return off;

    const ObjRef config = properties.get("D");
    const bool base_off = config.get("BaseState").is_name("OFF");
    std::map<int, bool> is_on;
    for (int i = 0; i < count; ++i) is_on[groups.at(i).object_number()] = !base_off;

    // OFF is applied after ON, so a group listed in both ends up off.
    for (const char* list : {"ON", "OFF"}) {
        const ObjRef entries = config.get(list);
        const int n = entries.array_length();
        for (int i = 0; i < n; ++i) {
            const auto it = is_on.find(entries.at(i).object_number());
            if (it != is_on.end()) it->second = list[1] == 'N';
        }
    }
    for (const auto& [num, on] : is_on)
        if (!on) off.insert(num);
    return off;
}

// -------------------------------------------------------------------- Page

Page::Page(fz_context* ctx, fz_page* page) : ctx_(ctx), page_(ctx, page), pdf_(pdf_page_from_fz_page(ctx, page)) {}

Page::Page(Page&& other) noexcept
    : ctx_(other.ctx_), page_(std::move(other.page_)), pdf_(std::exchange(other.pdf_, nullptr)) {}

fz_rect Page::bound() const {
    return guarded_call(ctx_, [&] { return fz_bound_page(ctx_, page_.get()); });
}

int Page::object_number() const {
    if (!pdf_) throw PdfError("not a PDF page");
    return ObjRef(ctx_, pdf_->obj).object_number();
}

std::vector<int> Page::content_stream_numbers() const {
    if (!pdf_) throw PdfError("not a PDF page");
    std::vector<int> numbers;
    const ObjRef contents = ObjRef(ctx_, pdf_->obj).get("Contents");
    if (contents.is_array()) {
        const int n = contents.array_length();
        for (int i = 0; i < n; ++i) numbers.push_back(contents.at(i).object_number());
    } else if (contents) {
        numbers.push_back(contents.object_number());
    }
    return numbers;
}

AnnotationRef Page::first_annotation() const {
    if (!pdf_) return {};
    return {guarded_call(ctx_, [&] { return pdf_first_annot(ctx_, pdf_); })};
}

AnnotationRef Page::next_annotation(AnnotationRef current) const {
    return {guarded_call(ctx_, [&] { return pdf_next_annot(ctx_, current.annot); })};
}

std::string Page::annotation_contents(AnnotationRef annot) const {
    const char* text = guarded_call(ctx_, [&] { return pdf_annot_contents(ctx_, annot.annot); });
    return text ? std::string(text) : std::string();
}

fz_rect Page::annotation_rect(AnnotationRef annot) const {
    return guarded_call(ctx_, [&] { return pdf_bound_annot(ctx_, annot.annot); });
}

AnnotationRef Page::first_widget() const {
    if (!pdf_) return {};
    return {guarded_call(ctx_, [&] { return pdf_first_widget(ctx_, pdf_); })};
}

AnnotationRef Page::next_widget(AnnotationRef current) const {
    return {guarded_call(ctx_, [&] { return pdf_next_widget(ctx_, current.annot); })};
}

std::string Page::field_value(AnnotationRef widget) const {
    const char* value = guarded_call(ctx_, [&] { return pdf_field_value(ctx_, pdf_annot_obj(ctx_, widget.annot)); });
    return value ? std::string(value) : std::string();
}

std::string Page::field_name(AnnotationRef widget) const {
    char* name = guarded_call(ctx_, [&] { return pdf_field_name(ctx_, pdf_annot_obj(ctx_, widget.annot)); });
    std::string result = name ? name : "";
    fz_free(ctx_, name);
    return result;
}

}  // namespace lumivex::mu
