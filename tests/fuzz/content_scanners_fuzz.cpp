// The three content-stream scanners over arbitrary page syntax.
//
// The input is split at "\n%%%%\n" into: the page object text, the page
// content text, then the texts of objects 1, 2, 3 ... A missing part makes
// its read fail with PdfError, as does an empty page object text, so the
// failure paths are fuzzed as well.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "trevalo_pdf/content_scanners.h"
#include "trevalo_pdf/errors.h"
#include "trevalo_pdf/text_util.h"

namespace {

using lumivex::PdfError;

void require(bool ok, const char* what) { lumivex::fuzz::require(ok, "content_scanners_fuzz", what); }

class FuzzedPage : public lumivex::PageSyntax {
public:
    explicit FuzzedPage(std::string_view bytes) {
        const auto parts = lumivex::fuzz::split_parts(bytes);
        page_object_ = std::string(parts[0]);
        if (parts.size() > 1) {
            content_ = std::string(parts[1]);
            has_content_ = true;
        }
        for (std::size_t i = 2; i < parts.size(); ++i) objects_.emplace_back(parts[i]);
    }

    const std::string& page_object_text() const override {
        if (page_object_.empty()) throw PdfError("cannot parse the page object");
        return page_object_;
    }
    const std::string& page_content_text() const override {
        if (!has_content_) throw PdfError("object is not a stream");
        return content_;
    }
    std::string object_text(int num) const override {
        if (num < 1 || static_cast<std::size_t>(num) > objects_.size())
            throw PdfError("object out of range (" + std::to_string(num) + " 0 R)");
        return objects_[static_cast<std::size_t>(num) - 1];
    }

    const std::string& content() const { return content_; }

private:
    std::string page_object_;
    std::string content_;
    bool has_content_ = false;
    std::vector<std::string> objects_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const FuzzedPage page(std::string_view(reinterpret_cast<const char*>(data), size));
    // Literal strings start at "(": there cannot be more texts than those.
    const auto openings = static_cast<std::size_t>(std::count(page.content().begin(), page.content().end(), '('));

    for (const auto& s : lumivex::detect_low_alpha_extgstate(page)) {
        require(s.key == "CA" || s.key == "ca", "key is CA or ca");
        require(!s.gs_name.empty(), "graphics state has a name");
        require(s.val < 0.1 && s.val >= 0, "value is below the threshold and unsigned");
    }

    static const std::set<int> hidden = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const auto layer_texts = lumivex::extract_hidden_layer_texts(page, hidden);
    require(layer_texts.size() <= openings, "at most one hidden-layer text per '('");
    for (const auto& t : layer_texts) require(lumivex::is_valid_utf8(t), "hidden-layer text is UTF-8");
    require(lumivex::extract_hidden_layer_texts(page, {}).empty(), "no hidden layers, no texts");

    const auto mode_3_texts = lumivex::extract_render_mode_3_texts(page);
    require(mode_3_texts.size() <= openings, "at most one mode-3 text per '('");
    for (const auto& t : mode_3_texts) require(lumivex::is_valid_utf8(t), "mode-3 text is UTF-8");
    return 0;
}
