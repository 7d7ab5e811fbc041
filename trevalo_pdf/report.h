#pragma once
// The worker's report: one message per line, each written and flushed as
// soon as it is found, so a worker killed at its time limit has delivered
// everything it wrote.

#include <ostream>
#include <string_view>

namespace lumivex {

class Report {
public:
    explicit Report(std::ostream& out) : out_(out) {}

    /// Writes `text` and a line break, then flushes. A text that begins with
    /// a line break therefore leaves an empty line before it.
    void line(std::string_view text) {
        out_ << text << '\n';
        out_.flush();
    }

private:
    std::ostream& out_;
};

}  // namespace lumivex
