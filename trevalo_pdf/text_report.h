#pragma once
// The Czech text report: the worker's standard output by default, one line
// per message, written as its record arrives and flushed at every page head
// and checkpoint, so a worker killed at its time limit has delivered
// everything it found before the work it was killed in.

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
    void checkpoint() override;

private:
    Report report_;
};

}  // namespace lumivex
