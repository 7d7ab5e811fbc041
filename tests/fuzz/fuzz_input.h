#pragma once
// How the fuzz targets read structured values out of the fuzzer's bytes, and
// how the seed generator writes them, so that seeds and targets agree.
//
// A reader never fails: past the end of the input it yields zeros and empty
// strings, so every byte string is a valid input.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace lumivex::fuzz {

/// Ends the run with a crash the fuzzer records when a promise is broken.
inline void require(bool ok, const char* target, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "%s: broken promise: %s\n", target, what);
    std::abort();
}

/// Number tags below this read the next 8 bytes as a raw double (NaN, the
/// infinities, subnormals, huge values); other tags read a 16-bit integer in
/// quarter points, which keeps most numbers on the scale of a page.
constexpr std::uint8_t RAW_DOUBLE_TAG_BELOW = 32;

class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    std::uint8_t byte() { return pos_ < bytes_.size() ? static_cast<std::uint8_t>(bytes_[pos_++]) : 0; }

    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(byte()) << (8 * i);
        return v;
    }

    double number() {
        const std::uint8_t tag = byte();
        if (tag < RAW_DOUBLE_TAG_BELOW) {
            std::uint64_t bits = 0;
            for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(byte()) << (8 * i);
            double v;
            std::memcpy(&v, &bits, sizeof v);
            return v;
        }
        const unsigned low = byte();
        const unsigned high = byte();
        const auto raw = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
        return raw * 0.25;
    }

    /// A string of at most 255 bytes, preceded by its length.
    std::string text() {
        const std::size_t n = byte();
        std::string s;
        for (std::size_t i = 0; i < n && pos_ < bytes_.size(); ++i) s.push_back(static_cast<char>(byte()));
        return s;
    }

    bool at_end() const { return pos_ >= bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

class ByteWriter {
public:
    void byte(std::uint8_t b) { out_.push_back(static_cast<char>(b)); }

    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }

    /// Writes `v` in quarter points when it is one (and fits), raw otherwise.
    void number(double v) {
        const double q = v * 4;
        if (q >= -32768 && q <= 32767 && q == static_cast<double>(static_cast<int>(q))) {
            byte(RAW_DOUBLE_TAG_BELOW);
            const auto raw = static_cast<std::uint16_t>(static_cast<std::int16_t>(q));
            byte(static_cast<std::uint8_t>(raw & 0xFF));
            byte(static_cast<std::uint8_t>(raw >> 8));
            return;
        }
        byte(0);
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 8; ++i) byte(static_cast<std::uint8_t>(bits >> (8 * i)));
    }

    void text(std::string_view s) {
        const std::size_t n = s.size() < 255 ? s.size() : 255;
        byte(static_cast<std::uint8_t>(n));
        out_.append(s.substr(0, n));
    }

    const std::string& bytes() const { return out_; }

private:
    std::string out_;
};

/// The whole-analysis target reads its first byte as the index (modulo the
/// count) of the file name's ending under which the rest is analysed: the
/// worker opens every file as PDF, whatever its name.
inline constexpr const char* FILE_NAME_ENDINGS[] = {".pdf", ".html", ".txt", ".epub", ".xps", ""};
inline constexpr std::size_t FILE_NAME_ENDING_COUNT = sizeof FILE_NAME_ENDINGS / sizeof FILE_NAME_ENDINGS[0];

/// The separator between the parts of a content-scanner input.
constexpr std::string_view PART_SEPARATOR = "\n%%%%\n";

/// Splits `bytes` at every separator.
inline std::vector<std::string_view> split_parts(std::string_view bytes) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = bytes.find(PART_SEPARATOR);
        if (at == std::string_view::npos) {
            parts.push_back(bytes);
            return parts;
        }
        parts.push_back(bytes.substr(0, at));
        bytes.remove_prefix(at + PART_SEPARATOR.size());
    }
}

}  // namespace lumivex::fuzz
