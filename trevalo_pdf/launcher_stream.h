#pragma once
// Collects one output stream of the worker: line ends made uniform and the
// amount kept bounded, so a worker that writes without pause cannot exhaust
// the window's memory.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace lumivex {

/// Accumulates the chunks of one stream as they arrive from a pipe.
///
/// CR LF and a lone CR each become one LF, also when the CR ends one chunk
/// and the LF begins the next. At most `limit` bytes of the converted text
/// are kept; once more arrives the text is cut back to a UTF-8 character
/// boundary, `truncated()` becomes true and everything later is discarded
/// (the caller goes on feeding so the pipe keeps draining).
class StreamCollector {
public:
    explicit StreamCollector(std::size_t limit);

    void append(std::string_view chunk);

    const std::string& text() const { return text_; }
    std::string take_text() { return std::move(text_); }
    bool truncated() const { return truncated_; }

private:
    void keep(std::string_view piece);
    void reserve_for(std::size_t size);
    void drop_split_character();

    std::size_t limit_;
    std::string text_;
    bool after_cr_ = false;
    bool truncated_ = false;
};

}  // namespace lumivex
