/*
 * Loads the report schema from the source tree on first use and validates parsed JSON against it.
 * json_run_problems checks a worker's output: exactly one line, parseable JSON, valid against the
 * schema, and a verdict that matches the exit status. Both functions return problem strings and
 * leave failing a test to the caller.
 */
#include "support/report_schema.h"

#include <valijson/adapters/nlohmann_json_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validator.hpp>

#include <fstream>
#include <memory>
#include <stdexcept>

namespace lumivex::test {

namespace {

const valijson::Schema& report_schema() {
    // A function-local static is initialised once. If the loader throws, initialisation is tried
    // again on the next call.
    static const std::unique_ptr<valijson::Schema> schema = [] {
        std::ifstream in(std::string(LUMIVEX_SOURCE_DIR) + "/resources/report.schema.json");
        if (!in) throw std::runtime_error("resources/report.schema.json cannot be read");
        const nlohmann::json document = nlohmann::json::parse(in);
        auto parsed = std::make_unique<valijson::Schema>();
        valijson::SchemaParser parser(valijson::SchemaParser::kDraft7);
        parser.populateSchema(valijson::adapters::NlohmannJsonAdapter(document), *parsed);
        return parsed;
    }();
    return *schema;
}

}  // namespace

std::vector<std::string> report_schema_errors(const nlohmann::json& document) {
    valijson::Validator validator(valijson::Validator::kStrongTypes);
    valijson::ValidationResults results;
    std::vector<std::string> errors;
    if (validator.validate(report_schema(), valijson::adapters::NlohmannJsonAdapter(document), &results)) {
        return errors;
    }
    valijson::ValidationResults::Error error;
    // Errors are taken out one at a time, and the context parts are joined without a separator.
    while (results.popError(error)) {
        std::string context;
        for (const std::string& part : error.context) context += part;
        errors.push_back(context + ": " + error.description);
    }
    // A failed validation always yields at least one line, so an empty result means valid.
    if (errors.empty()) errors.push_back("invalid");
    return errors;
}

std::vector<std::string> json_run_problems(const std::string& out, int status) {
    // Exactly one line means the only newline is the last character: "{}\n" passes, "{}\n\n"
    // fails.
    if (out.empty() || out.back() != '\n' || out.find('\n') != out.size() - 1) {
        return {"not one line of JSON: " + out.substr(0, 200)};
    }
    // With exceptions off, bad input gives a discarded value instead of throwing.
    const nlohmann::json document = nlohmann::json::parse(out, nullptr, false);
    if (document.is_discarded()) return {"not JSON: " + out.substr(0, 200)};
    std::vector<std::string> problems = report_schema_errors(document);
    if (!problems.empty()) return problems;
    const std::string verdict = document["verdict"];
    const bool clean = verdict == "clean";
    // Status 0 requires "clean" and status 1 requires any other verdict. Any other status is a
    // problem whatever the verdict.
    if ((status == 0) != clean || (status != 0 && status != 1)) {
        problems.push_back("verdict " + verdict + " with exit status " + std::to_string(status));
    }
    return problems;
}

}  // namespace lumivex::test
