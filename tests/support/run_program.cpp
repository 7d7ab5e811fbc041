/*
 * Runs a child by fork and execv with stdout and stderr on pipes, optionally feeding it stdin from
 * a third pipe. Both output pipes are read with poll until each reaches end of file, and only then
 * is the child reaped. run_worker builds the worker command line and usually runs it a second time
 * with --json. That report's problems are turned into gtest failures in the calling test.
 */
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "support/report_schema.h"

namespace lumivex::test {

RunResult run_program(const std::vector<std::string>& argv, const std::optional<std::string>& input) {
    int out_pipe[2];
    int err_pipe[2];
    int in_pipe[2] = {-1, -1};
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
    // Without input no pipe is made, and the child inherits the test's stdin.
    if (input && pipe(in_pipe) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (input) {
            dup2(in_pipe[0], 0);
            close(in_pipe[0]);
            close(in_pipe[1]);
        }
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(err_pipe[0]);
        close(out_pipe[1]);
        close(err_pipe[1]);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only when execv fails. The parent then sees status 127, and _exit skips exit
        // handlers and stdio buffers copied from the parent.
        _exit(127);
    }
    // The parent's copies of the write ends must close, or the reads below would never see end of
    // file.
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (input) {
        // Inputs of the tests are small: the pipe takes them whole.
        close(in_pipe[0]);
        const char* data = input->data();
        std::size_t left = input->size();
        while (left > 0) {
            const ssize_t n = write(in_pipe[1], data, left);
            if (n <= 0) break;
            data += n;
            left -= static_cast<std::size_t>(n);
        }
        // Closing gives the child end of file on its stdin.
        close(in_pipe[1]);
    }

    RunResult result;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_fds = 2;
    while (open_fds > 0) {
        // A failed poll, such as one interrupted by a signal, is simply retried.
        if (poll(fds, 2, -1) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP and POLLERR lead to a read that returns 0 or less, and that closes the pipe.
            // A descriptor of -1 is skipped.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[65536];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by signal 9 yields -9.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return result;
}

namespace {

bool asks_for_other_output(const std::vector<std::string>& args) {
    return std::any_of(args.begin(), args.end(), [](const std::string& a) {
        return a == "--json" || a == "--visible-text" || a == "-h" || a == "--help";
    });
}

}  // namespace

RunResult run_worker(const std::vector<std::string>& args, JsonTwin twin) {
    std::vector<std::string> argv = {LUMIVEX_EXE, "--worker"};
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult result = run_program(argv);

    // Every document a test hands the worker is also reported as JSON: the
    // same exit status, one document, valid against the published schema.
    if (twin == JsonTwin::check && result.status != 2 && !asks_for_other_output(args)) {
        // Inserted at index 2, right after "--worker".
        argv.insert(argv.begin() + 2, "--json");
        const RunResult json = run_program(argv);
        EXPECT_EQ(json.status, result.status) << "--json changed the exit status";
        for (const std::string& problem : json_run_problems(json.out, json.status)) {
            ADD_FAILURE() << "JSON report: " << problem;
        }
    }
    return result;
}

}  // namespace lumivex::test
