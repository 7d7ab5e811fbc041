/*
 * Implements PageSyntaxReader's caching. The first call to each page accessor runs its read and
 * stores either the text or the PdfError message. Every later call returns the stored text or
 * throws a new PdfError with the same message.
 */
#include "trevalo_pdf/mupdf/page_syntax.h"

#include "trevalo_pdf/errors.h"

namespace lumivex::mu {

template <typename Read>
const std::string& PageSyntaxReader::cached(std::optional<Cached>& slot, Read read) {
    if (!slot) {
        Cached result;
        // Only PdfError is cached; any other exception leaves the slot empty, so the next call
        // reads again.
        try {
            result.text = read();
        } catch (const PdfError& e) {
            result = Cached{e.what(), true};
        }
        slot = std::move(result);
    }
    if (slot->failed) throw PdfError(slot->text);
    return slot->text;
}

const std::string& PageSyntaxReader::page_object_text() const {
    return cached(object_text_, [&] { return doc_.object_text(page_.object_number(), false); });
}

const std::string& PageSyntaxReader::page_content_text() const {
    return cached(content_text_, [&] {
        std::string text;
        // The streams are joined in order, with no separator between them.
        for (const int num : page_.content_stream_numbers()) text += doc_.stream_data(num);
        return text;
    });
}

std::string PageSyntaxReader::object_text(int num) const { return doc_.object_text(num, false); }

}  // namespace lumivex::mu
