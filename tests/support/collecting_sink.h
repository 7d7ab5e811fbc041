/*
 * Each FindingSink callback is stored in a public field so a test can inspect it afterwards. Early
 * errors, pages and records are appended in call order. The name and the finishing result keep
 * only the latest call, and checkpoints are only counted.
 */
#pragma once
// A sink that keeps every record, for tests that look at findings as data.

#include <string>
#include <vector>

#include "trevalo_pdf/findings.h"

namespace lumivex::testing_support {

struct CollectingSink : FindingSink {
    std::vector<std::string> early_errors;
    std::string file_name;
    std::vector<int> pages;
    std::vector<Finding> records;
    // Stays empty until document_finished is called, so a test can tell a run that never finished
    // from one that finished and found nothing.
    std::optional<bool> finished_with;
    int checkpoints = 0;

    void early_error(std::string_view message) override { early_errors.emplace_back(message); }
    void document_started(std::string_view name) override { file_name = name; }
    void page_started(int page_num) override { pages.push_back(page_num); }
    void record(const Finding& finding) override { records.push_back(finding); }
    void document_finished(bool found) override { finished_with = found; }
    void checkpoint() override { ++checkpoints; }

    // Kinds in the order they were recorded, with duplicates kept.
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (const Finding& f : records) out.push_back(f.kind);
        return out;
    }
};

}  // namespace lumivex::testing_support
