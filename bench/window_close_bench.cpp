// How long the program takes to end once its window is closed: a child
// process builds the window as the program does, closes it after a while
// and ends through run_until_closed; the parent measures from the close to
// the child's end. Three cases: idle, while the banner waits for a server
// that never answers, and while a check's worker still runs.
//
//   build/bench/window_close_bench [runs]

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "trevalo_gui/lumivex_app.h"

namespace {

double monotonic_seconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

enum class Case { idle, banner_waits, check_runs };

// The child: builds the window, closes it after `close_after_ms` and writes
// the moment of the close to `fd`.
[[noreturn]] void run_child(Case which, int fd, int close_after_ms) {
    int argc = 1;
    char name[] = "window_close_bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QTcpServer silent;  // accepts connections and never answers
    QTemporaryDir dir;
    lumivex::gui::WindowOptions options;
    options.promo_base_url = QStringLiteral("http://127.0.0.1:1");
    if (which == Case::banner_waits && silent.listen(QHostAddress::LocalHost))
        options.promo_base_url = QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort());
    if (which == Case::check_runs) {
        // A worker that sleeps through the whole run.
        QFile script(dir.filePath(QStringLiteral("worker.sh")));
        if (!script.open(QIODevice::WriteOnly) || script.write("#!/bin/sh\nsleep 30\n") < 0) std::_Exit(4);
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        options.worker_executable = script.fileName().toStdString();
    }
    auto* window = new lumivex::gui::LumivexApp(options);
    window->show();
    if (which == Case::check_runs) {
        window->selected_file = QStringLiteral("a.pdf");
        window->start_analysis();
    }
    QTimer::singleShot(close_after_ms, window, [window, fd] {
        const double at = monotonic_seconds();
        if (write(fd, &at, sizeof at) != static_cast<ssize_t>(sizeof at)) std::_Exit(3);
        window->close();
    });
    lumivex::gui::run_until_closed(*window);
}

// Seconds from the close to the child's end.
double one_run(Case which) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) std::exit(2);
    std::fflush(nullptr);  // the child must not write this process's buffered output again
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_fds[0]);
        run_child(which, pipe_fds[1], 800);
    }
    close(pipe_fds[1]);
    double closed_at = 0;
    const bool told = read(pipe_fds[0], &closed_at, sizeof closed_at) == static_cast<ssize_t>(sizeof closed_at);
    close(pipe_fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    const double ended_at = monotonic_seconds();
    if (!told || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "window_close_bench: the child failed (status %d)\n", status);
        std::exit(1);
    }
    return ended_at - closed_at;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::pair<Case, const char*> cases[] = {
        {Case::idle, "idle"}, {Case::banner_waits, "banner waits"}, {Case::check_runs, "check runs"}};
    for (const auto& [which, label] : cases) {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) times.push_back(one_run(which));
        std::sort(times.begin(), times.end());
        std::printf("close to end, %-13s median %6.1f ms, max %6.1f ms (%d runs)\n", label,
                    times[times.size() / 2] * 1000, times.back() * 1000, runs);
    }
    return 0;
}
