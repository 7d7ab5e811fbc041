// A stand-in worker for the launcher and scan tests. It is started the way
// the launcher starts the real one (`--worker [OPTIONS] [--mem-limit-mb N]
// PATH`) and reads its mode from the path: the text before the first ':'
// (the rest is free, so a path with blanks and Czech letters can ride
// along), without any folders before it, so a scan can find files named
// "json-clean:1.pdf" in a folder of its own.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "fake_worker_texts.h"

namespace {

using namespace fake_worker;

void write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) std::_Exit(100);
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

void out(std::string_view text) { write_all(STDOUT_FILENO, text); }
void err(std::string_view text) { write_all(STDERR_FILENO, text); }

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

/// Longer than any time limit the tests use: the launcher must kill us.
[[noreturn]] void hang() {
    pause_ms(60'000);
    std::_Exit(99);
}

std::string stdin_identity() {
    struct stat info {};
    if (::fstat(STDIN_FILENO, &info) != 0) return "closed";
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

int run(std::string_view mode, int argc, char** argv) {
    if (mode == "clean") {
        out(REPORT_CLEAN);
        return 0;
    }
    if (mode == "found") {
        out(REPORT_FOUND);
        return 1;
    }
    if (mode == "escaped") {
        out(REPORT_PARTIAL);
        err(DIAGNOSTIC);
        return 1;
    }
    if (mode == "usage") {
        err(USAGE);
        return 2;
    }
    if (mode == "signal") {
        out(REPORT_PARTIAL);
        ::raise(SIGKILL);
        return 98;
    }
    if (mode == "hang") {
        out(REPORT_PARTIAL);
        err(WARNING);
        hang();
    }
    if (mode == "hang-pid") {
        out("pid=" + std::to_string(::getpid()) + "\n");
        hang();
    }
    if (mode == "silent") hang();
    if (mode == "blank") {
        out(" \t\n\n\u3000\u00a0\n");
        err("\x1c\x1f \r\n");
        return 0;
    }
    if (mode == "no-newline") {
        out("--- Analýza PDF: test.pdf ---\nChyba bez konce řádku");
        return 1;
    }
    if (mode == "clean-stderr") {
        out(REPORT_CLEAN);
        err(WARNING);
        return 0;
    }
    if (mode == "stderr-flood") {
        err(flood_prefix(STDERR_FLOOD_BYTES));
        out("hotovo\n");
        return 0;
    }
    if (mode == "both-streams") {
        // Small interleaved pieces, so both pipes fill at the same time.
        const std::string text = flood_prefix(BOTH_STREAMS_BYTES);
        for (std::size_t at = 0; at < text.size(); at += 1000) {
            const std::string_view piece = std::string_view(text).substr(at, 1000);
            out(piece);
            err(piece);
        }
        return 0;
    }
    if (mode == "flood") {
        const std::string block = flood_prefix(FLOOD_BLOCK.size() * 1000);
        for (;;) out(block);
    }
    if (mode == "crlf") {
        // Pauses put the CR and its LF into different reads of the pipe.
        for (const std::string_view piece : {"a\r", "\nb\r", "\r\n", "c\rd\r\n\r", "", "\ne\r"}) {
            out(piece);
            err(piece);
            pause_ms(100);
        }
        return 0;
    }
    if (mode == "echo") {
        // Every argument after argv[0] on a line of its own, then what the
        // worker inherited.
        for (int i = 1; i < argc; ++i) out(std::string(argv[i]) + "\n");
        const char* probe = std::getenv("FAKE_WORKER_PROBE");
        char cwd[4096] = {};
        out(std::string("cwd=") + (::getcwd(cwd, sizeof cwd) ? cwd : "?") + "\n");
        out(std::string("env=") + (probe ? probe : "(unset)") + "\n");
        out("stdin=" + stdin_identity() + "\n");
        return 0;
    }
    if (mode == "json-clean") {
        out(JSON_CLEAN);
        return 0;
    }
    if (mode == "json-found") {
        out(JSON_FOUND);
        return 1;
    }
    if (mode == "json-error") {
        out(JSON_ERROR);
        return 1;
    }
    if (mode == "json-garbled") {
        out(REPORT_FOUND);
        return 1;
    }
    if (mode.substr(0, 5) == "exit=") return std::atoi(std::string(mode.substr(5)).c_str());
    err("fake_worker: unknown mode '" + std::string(mode) + "'\n");
    return 97;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || std::string_view(argv[1]) != "--worker") {
        err("fake_worker: expected --worker [--mem-limit-mb N] MODE[:ANYTHING]\n");
        return 96;
    }
    const std::string_view path = argv[argc - 1];
    std::string_view mode = path.substr(0, path.find(':'));
    if (const auto slash = mode.rfind('/'); slash != std::string_view::npos) mode.remove_prefix(slash + 1);
    return run(mode, argc, argv);
}
