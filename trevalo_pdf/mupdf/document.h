#pragma once
// Owning handles for a document and its pages, and the guarded calls the
// analysis makes on them. Every call that can fail throws PdfError (or
// OutOfMemory) carrying MuPDF's message.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "trevalo_pdf/mupdf/context.h"
#include "trevalo_pdf/mupdf/guard.h"
#include "trevalo_pdf/mupdf/object.h"

namespace lumivex::mu {

class Page;

/// An annotation or widget of a loaded page; borrowed from the page.
struct AnnotationRef {
    pdf_annot* annot = nullptr;
    explicit operator bool() const { return annot != nullptr; }
};

class Document {
public:
    /// Opens the file as PDF, whatever its name: MuPDF's PDF handler reads
    /// it by its content.
    static Document open(const Context& ctx, const std::string& path);

    Document(Document&& other) noexcept;
    Document& operator=(Document&&) = delete;
    Document(const Document&) = delete;
    ~Document();

    fz_context* ctx() const { return ctx_; }
    fz_document* get() const { return doc_.get(); }
    /// The PDF side of the document.
    pdf_document* pdf() const { return pdf_; }

    /// True when the document is encrypted and the empty user password
    /// does not open it (MuPDF tries that one when opening).
    bool needs_password() const;

    int count_pages() const;
    Page load_page(int index) const;

    /// The page indices below `page_count` at which MuPDF's page lookup can
    /// find something in the page tree, ascending: loading a page at any
    /// other index below `page_count` fails. The list may hold indices whose
    /// lookup still fails, but never leaves out one whose lookup succeeds.
    /// Absent when the tree is too large or too deep to walk here, or MuPDF
    /// finds pages some other way.
    std::optional<std::vector<int>> page_tree_places(int page_count) const;
    /// True once MuPDF has rebuilt the cross-reference table of a damaged
    /// file (at most once per document); the page tree may differ after it.
    bool was_repaired() const;

    /// Length of the cross-reference table; objects are 1 .. length - 1.
    int xref_length() const;
    /// Object `num` printed in PDF syntax: `tight` gives the compact form,
    /// otherwise one entry per line. A stream prints as its dictionary.
    std::string object_text(int num, bool tight) const;
    /// The data of stream object `num` with its filters undone.
    std::string stream_data(int num) const;
    /// Remembers which objects are cached now; trim_object_cache() later
    /// drops every object loaded since that nothing else holds.
    void mark_object_cache() const;
    void trim_object_cache() const;

    /// The decoded data of a stream object met while walking objects.
    std::string stream_data(ObjRef stream) const;

    /// A document information entry ("Title", "Author", …) as UTF-8; absent
    /// when missing, not a string or empty.
    std::optional<std::string> info_entry(const char* key) const;

    /// The catalog (/Root) of a PDF, or a null reference.
    ObjRef catalog() const;

    /// Object numbers of the optional-content groups that are off in the
    /// default configuration (/OCProperties /D: BaseState, then ON, then OFF).
    std::set<int> off_optional_content_groups() const;

    struct MappedFile;

private:
    Document(fz_context* ctx, fz_document* doc, std::unique_ptr<MappedFile> mapping);

    fz_context* ctx_;
    std::unique_ptr<MappedFile> mapping_;  // the file's bytes, when read from memory; outlives doc_
    OwnedDocument doc_;
    pdf_document* pdf_;
};

class Page {
public:
    Page(Page&& other) noexcept;
    Page& operator=(Page&&) = delete;
    Page(const Page&) = delete;

    fz_context* context() const { return ctx_; }
    fz_page* get() const { return page_.get(); }
    /// The PDF side of the page, or null for other formats.
    pdf_page* pdf() const { return pdf_; }

    /// The visible page area in display coordinates.
    fz_rect bound() const;

    /// The page dictionary's object number (0 when it is a direct object).
    int object_number() const;
    /// Object numbers of the page's content streams, in the order listed.
    std::vector<int> content_stream_numbers() const;

    /// Annotations without links, pop-ups and widgets, in MuPDF's order.
    AnnotationRef first_annotation() const;
    AnnotationRef next_annotation(AnnotationRef annot) const;
    /// The annotation's text contents ("" when absent).
    std::string annotation_contents(AnnotationRef annot) const;
    /// The rectangle of an annotation or widget in display coordinates.
    fz_rect annotation_rect(AnnotationRef annot) const;

    /// Form-field widgets in MuPDF's order.
    AnnotationRef first_widget() const;
    AnnotationRef next_widget(AnnotationRef widget) const;
    /// The field's value as text ("" when absent).
    std::string field_value(AnnotationRef widget) const;
    /// The field's fully qualified name.
    std::string field_name(AnnotationRef widget) const;

private:
    friend class Document;
    Page(fz_context* ctx, fz_page* page);

    fz_context* ctx_;
    OwnedPage page_;
    pdf_page* pdf_;
};

}  // namespace lumivex::mu
