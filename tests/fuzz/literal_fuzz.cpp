// Literal strings and text decoding over arbitrary bytes: nothing may crash,
// and the results must keep the promises of the functions' contracts.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>

#include <unicode/utf8.h>

#include "fuzz_input.h"
#include "trevalo_pdf/pdf_literal.h"
#include "trevalo_pdf/text_util.h"

namespace {

void require(bool ok, const char* what) { lumivex::fuzz::require(ok, "literal_fuzz", what); }

// ICU's own reading of well-formed UTF-8, as a second opinion.
bool icu_accepts_utf8(std::string_view s) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    const auto length = static_cast<std::int32_t>(s.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(p, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const std::string bytes = lumivex::pdf_string_to_bytes(input);
    // Every escape stands for one byte and is at least two bytes long.
    require(bytes.size() <= input.size(), "unescaping never lengthens");

    const std::string text = lumivex::decode_pdf_text_literal(input);
    require(text == lumivex::decode_text_bytes(bytes), "literal text = decoded unescaped bytes");
    require(lumivex::is_valid_utf8(text), "decoded text is UTF-8");
    // Well-formed UTF-8 passes unchanged; anything else goes through a code
    // page and comes out different (it held a byte that is not UTF-8).
    require((text == bytes) == icu_accepts_utf8(bytes), "strict UTF-8 agrees with ICU");
    // The longest path: ISO-8859-1, two UTF-8 bytes per input byte at most,
    // and three for the code pages' characters above U+07FF.
    require(text.size() <= 3 * bytes.size(), "decoded text stays proportional");

    const auto detected = lumivex::try_decode_bytes(input);
    if (detected) {
        require(!input.empty(), "empty input gives no text");
        require(*detected == lumivex::decode_text_bytes(input), "detected text = decoded bytes");
    }
    return 0;
}
