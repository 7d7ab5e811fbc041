#pragma once
// Checks documents against the published schema of the JSON report
// (resources/report.schema.json), for tests and the corpus check.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace lumivex::test {

/// Every way `document` breaks the schema, one line each ("context: what");
/// empty when it is valid. The schema is read once. Throws
/// std::runtime_error when the schema itself cannot be read.
std::vector<std::string> report_schema_errors(const nlohmann::json& document);

/// For a worker run with "--json": the output must be exactly one JSON
/// document and a line break, valid against the schema, with the verdict
/// that goes with `status` (0: clean; 1: suspicious or error). Returns the
/// problems found; empty when all is well.
std::vector<std::string> json_run_problems(const std::string& out, int status);

}  // namespace lumivex::test
