#include "trevalo_pdf/launcher_stream.h"

#include <algorithm>

namespace lumivex {

namespace {

bool is_continuation_byte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

/// Bytes of the UTF-8 sequence that `lead` begins; 1 for anything else.
std::size_t sequence_length(char lead) {
    const auto b = static_cast<unsigned char>(lead);
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 1;
}

}  // namespace

StreamCollector::StreamCollector(std::size_t limit) : limit_(limit) {}

void StreamCollector::append(std::string_view chunk) {
    while (!chunk.empty() && !truncated_) {
        if (after_cr_ && chunk.front() == '\n') chunk.remove_prefix(1);
        after_cr_ = false;
        const std::size_t cr = chunk.find('\r');
        if (cr == std::string_view::npos) {
            keep(chunk);
            return;
        }
        keep(chunk.substr(0, cr));
        keep("\n");
        after_cr_ = true;
        chunk.remove_prefix(cr + 1);
    }
}

void StreamCollector::keep(std::string_view piece) {
    if (truncated_ || piece.empty()) return;
    const std::size_t room = limit_ - text_.size();
    const std::size_t taken = std::min(piece.size(), room);
    reserve_for(text_.size() + taken);
    text_.append(piece.substr(0, taken));
    if (taken < piece.size()) {
        truncated_ = true;
        drop_split_character();
    }
}

void StreamCollector::reserve_for(std::size_t size) {
    if (size <= text_.capacity()) return;
    const std::size_t doubled = std::max(size, 2 * text_.capacity());
    if (doubled < limit_) {
        text_.reserve(doubled);
        return;
    }
    // The last step goes to the limit exactly. A fresh string is used because
    // reserve on a grown one may round up to twice its old capacity.
    std::string full;
    full.reserve(limit_);
    full.append(text_);
    text_.swap(full);
}

void StreamCollector::drop_split_character() {
    // Find where the last character begins (at most three continuation bytes
    // back) and drop it when its lead byte promises more bytes than remain.
    std::size_t lead = text_.size();
    for (int back = 0; back < 4 && lead > 0; ++back) {
        --lead;
        if (!is_continuation_byte(text_[lead])) break;
    }
    if (lead == text_.size() || is_continuation_byte(text_[lead])) return;
    if (text_.size() - lead < sequence_length(text_[lead])) text_.resize(lead);
}

}  // namespace lumivex
