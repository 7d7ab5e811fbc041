// Checks saved outputs of `lumivex --worker --json` against the published
// schema. Reads lines "STATUS<TAB>OUTPUT_FILE<TAB>PDF" from standard input
// (scripts/check-json-reports writes them), prints every problem with the
// PDF it belongs to, and ends with 0 only when every output is one valid
// document whose verdict goes with its exit status.

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "support/report_schema.h"

int main() {
    std::size_t checked = 0;
    std::size_t failed = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream fields(line);
        std::string status_text, output_path, pdf;
        std::getline(fields, status_text, '\t');
        std::getline(fields, output_path, '\t');
        std::getline(fields, pdf);
        std::ifstream in(output_path, std::ios::binary);
        const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ++checked;
        const auto problems = lumivex::test::json_run_problems(out, std::stoi(status_text));
        if (problems.empty()) continue;
        ++failed;
        for (const std::string& problem : problems) std::cout << pdf << ": " << problem << '\n';
    }
    std::cout << "checked " << checked << ", invalid " << failed << '\n';
    return failed == 0 && checked > 0 ? 0 : 1;
}
