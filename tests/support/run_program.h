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

/// Runs the built lumivex in worker mode with `args` after "--worker". Unless
/// `args` ask for another output (or the command line is refused), the same
/// run is repeated with "--json", and a JSON report that is not one valid
/// document with the same exit status fails the calling test. `twin` skips
/// that second run where it would only repeat a long one.
enum class JsonTwin { check, skip };
RunResult run_worker(const std::vector<std::string>& args, JsonTwin twin = JsonTwin::check);

}  // namespace lumivex::test
