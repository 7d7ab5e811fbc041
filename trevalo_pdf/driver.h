#pragma once
// The whole analysis of one document inside the worker.

#include <string>

#include "trevalo_pdf/report.h"

namespace lumivex {

/// What the run does beyond the checks every report has.
struct AnalysisOptions {
    /// The paint-order visibility stage after the span checks of each page
    /// (the worker's --no-extra-checks sets it false).
    bool extra_checks = true;
};

/// Opens `pdf_path`, writes the report to `report` as findings are made and
/// returns true when anything hidden or suspicious was found, and in the
/// fail-safe cases (file missing, not openable, a page not loadable).
/// Failures that no step absorbs propagate (running out of memory included).
bool analyze_pdf_the_correct_way(const std::string& pdf_path, Report& report, const AnalysisOptions& options = {});

}  // namespace lumivex
