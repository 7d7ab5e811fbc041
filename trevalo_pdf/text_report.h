#pragma once
// The Czech text report: the worker's standard output by default, one line
// per message, each written and flushed as soon as its record arrives, so a
// worker killed at its time limit has delivered everything it found.

#include <ostream>
#include <string_view>

#include "trevalo_pdf/findings.h"
#include "trevalo_pdf/report.h"

namespace lumivex {

class TextReport : public FindingSink {
public:
    explicit TextReport(std::ostream& out) : report_(out) {}

    void early_error(std::string_view message) override;
    void document_started(std::string_view file_name) override;
    void page_started(int page_num) override;
    void record(const Finding& finding) override;
    void document_finished(bool found) override;

private:
    Report report_;
};

}  // namespace lumivex
