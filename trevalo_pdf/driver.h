#pragma once
// The whole analysis of one document inside the worker.

#include <string>

#include "trevalo_pdf/findings.h"

namespace lumivex {

/// What a run looks at beyond the fixed checks.
struct AnalysisOptions {
    /// The checks that go beyond the fixed report (they only add findings
    /// and notices); off, the report is exactly the fixed one.
    bool extra_checks = true;
};

/// Opens `pdf_path`, hands every finding and notice to `sink` as it is made
/// and returns true when anything hidden or suspicious was found, and in the
/// fail-safe cases (file missing, not openable, a page not loadable).
/// Failures that no step absorbs propagate (running out of memory included);
/// the sink has then had everything found so far.
bool analyze_pdf_the_correct_way(const std::string& pdf_path, FindingSink& sink,
                                 const AnalysisOptions& options = {});

}  // namespace lumivex
