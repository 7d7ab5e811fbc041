#pragma once
// Runs a program to its end and collects both output streams (tests only).

#include <optional>
#include <string>
#include <vector>

namespace lumivex::test {

struct RunResult {
    int status = -1;  ///< exit status, or -N for signal N
    std::string out;
    std::string err;
};

/// Runs `argv[0]` with `argv`; both pipes are drained together. With
/// `input`, standard input is a pipe that carries it (then closes); without,
/// standard input is inherited.
RunResult run_program(const std::vector<std::string>& argv, const std::optional<std::string>& input = std::nullopt);

/// Runs the built lumivex in worker mode with `args` after "--worker".
RunResult run_worker(const std::vector<std::string>& args);

}  // namespace lumivex::test
