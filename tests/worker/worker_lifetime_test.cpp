// A worker does not outlive the process that started it, and its processor
// time is bounded.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/pdf_writer.h"
#include "trevalo_pdf/worker_main.h"

namespace lumivex::test {
namespace {

using namespace std::chrono_literals;

// A page tree that claims two billion pages and has one: the worker tries
// page after page for far longer than any limit.
// A document of 2^31 - 1 pages that all load: every node of its page tree
// holds its one kid twice, 31 levels down to a single page object.
std::string endless_document() {
    PdfWriter writer;
    int node = writer.add("<< /Type /Page /MediaBox [0 0 200 200] >>");
    long long count = 1;
    for (int level = 0; level < 31; ++level) {
        count *= 2;
        const std::string claimed = std::to_string(std::min(count, 2147483647LL));
        node = writer.add("<< /Type /Pages /Kids [" + ref(node) + " " + ref(node) + "] /Count " + claimed + " >>");
    }
    return writer.build(writer.add("<< /Type /Catalog /Pages " + ref(node) + " >>"));
}

// The limits line of /proc/PID/limits that begins with `name`; empty while
// the process is gone.
std::string limits_line(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/limits");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name, 0) == 0) return line;
    return {};
}

// Waits up to `limit` for child `pid` to end; its status, or nothing.
std::optional<int> wait_for_child(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return status;
        if (done < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(5ms);
    }
}

bool processor_limit_set(pid_t pid) {
    std::istringstream fields(limits_line(pid, "Max cpu time").substr(sizeof "Max cpu time" - 1));
    std::string soft;
    std::string hard;
    fields >> soft >> hard;
    const std::string expected = std::to_string(WORKER_CPU_LIMIT_SECONDS);
    return soft == expected && hard == expected;
}

// Starts a helper parent process that starts a worker on `pdf` (output to
// /dev/null) and then only waits. Gives the helper's and the worker's pid.
std::pair<pid_t, pid_t> start_worker_under_helper(const std::string& pdf) {
    int pid_pipe[2];
    if (pipe(pid_pipe) != 0) throw std::runtime_error("pipe failed");
    const pid_t helper = fork();
    if (helper < 0) throw std::runtime_error("fork failed");
    if (helper == 0) {
        close(pid_pipe[0]);
        const pid_t worker = fork();
        if (worker == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            const char* argv[] = {LUMIVEX_EXE, "--worker", "--mem-limit-mb", "512", pdf.c_str(), nullptr};
            execv(argv[0], const_cast<char**>(argv));
            _exit(127);
        }
        (void)!write(pid_pipe[1], &worker, sizeof worker);
        for (;;) pause();
    }
    close(pid_pipe[1]);
    pid_t worker = -1;
    const bool read_all = read(pid_pipe[0], &worker, sizeof worker) == static_cast<ssize_t>(sizeof worker);
    close(pid_pipe[0]);
    if (!read_all || worker <= 0) throw std::runtime_error("the helper did not start a worker");
    return {helper, worker};
}

TEST(WorkerLifetime, WorkerEndsWhenItsParentIsKilled) {
    // Orphans come to this process, so that it can see how the worker ended.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    TempDir dir;
    const std::string pdf = dir.write("nekonecny.pdf", endless_document()).string();
    const auto [helper, worker] = start_worker_under_helper(pdf);

    // The processor limit is set after the tie to the parent: once it shows,
    // the worker is past that point and busy with the document.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!processor_limit_set(worker) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(processor_limit_set(worker)) << limits_line(worker, "Max cpu time");
    std::this_thread::sleep_for(100ms);
    ASSERT_FALSE(wait_for_child(worker, 0ms).has_value()) << "the worker is still at work";

    ASSERT_EQ(kill(helper, SIGKILL), 0);
    int helper_status = 0;
    ASSERT_EQ(waitpid(helper, &helper_status, 0), helper);

    const std::optional<int> status = wait_for_child(worker, 1s);
    if (!status) (void)kill(worker, SIGKILL);  // leave nothing running behind a failure
    ASSERT_TRUE(status.has_value()) << "the worker outlived its parent by a second";
    EXPECT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), SIGKILL);
}

}  // namespace
}  // namespace lumivex::test
