#pragma once
// The worker's report: one message per line. Lines are buffered and handed
// to the stream's reader at every checkpoint the analysis passes before long
// work (and at its end), so a worker killed at its time limit has delivered
// everything it found before the work it was killed in, without a write per
// line on documents with thousands of findings.

#include <ostream>
#include <string_view>

namespace lumivex {

class Report {
public:
    explicit Report(std::ostream& out) : out_(out) {}

    /// Writes `text` and a line break. A text that begins with a line break
    /// therefore leaves an empty line before it.
    void line(std::string_view text) { out_ << text << '\n'; }

    /// Hands everything written so far to the reader.
    void flush() { out_.flush(); }

private:
    std::ostream& out_;
};

}  // namespace lumivex
