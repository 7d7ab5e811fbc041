#pragma once
// The content-stream scanners' view of one loaded page, read through MuPDF.

#include <optional>
#include <string>

#include "trevalo_pdf/content_scanners.h"
#include "trevalo_pdf/mupdf/document.h"

namespace lumivex::mu {

/// Reads the page object text and the page content text once and hands the
/// same text (or the same failure) to every scanner of the page.
class PageSyntaxReader : public PageSyntax {
public:
    PageSyntaxReader(const Document& doc, const Page& page) : doc_(doc), page_(page) {}

    const std::string& page_object_text() const override;
    const std::string& page_content_text() const override;
    std::string object_text(int num) const override;

private:
    // A read's text, or the message of the PdfError it failed with.
    struct Cached {
        std::string text;
        bool failed = false;
    };
    template <typename Read>
    static const std::string& cached(std::optional<Cached>& slot, Read read);

    const Document& doc_;
    const Page& page_;
    mutable std::optional<Cached> object_text_;
    mutable std::optional<Cached> content_text_;
};

}  // namespace lumivex::mu
