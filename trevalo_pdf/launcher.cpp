#include "trevalo_pdf/launcher.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <exception>
#include <filesystem>
#include <functional>
#include <system_error>

#include <signal.h>
#include <sys/types.h>

#include "trevalo_pdf/launcher_stream.h"
#include "trevalo_pdf/text_util.h"

namespace lumivex {

namespace {

constexpr std::string_view STDERR_HEADING = "[Diagnostika worker procesu (stderr)]:";
constexpr std::string_view TRUNCATED_LINE = "[!] Výstup worker procesu byl zkrácen (limit 8 MiB).";
constexpr int WATCHED_WAIT_MS = 20;

std::string decimal(long long value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

QStringList worker_arguments(const WorkerLaunch& launch) {
    QStringList arguments{QStringLiteral("--worker")};
    if (launch.memory_limit_mb) {
        arguments << QStringLiteral("--mem-limit-mb") << QString::fromStdString(decimal(*launch.memory_limit_mb));
    }
    for (const std::string& option : launch.worker_options) arguments << QString::fromStdString(option);
    arguments << QString::fromStdString(launch.pdf_path);
    return arguments;
}

/// Milliseconds left until `deadline`, in the range QProcess accepts.
int remaining_ms(const QDeadlineTimer& deadline) {
    return static_cast<int>(std::min<qint64>(deadline.remainingTime(), INT_MAX));
}

[[noreturn]] void throw_process_error(const QProcess& process) {
    throw LaunchError(process.errorString().toStdString());
}

/// Kills the worker without giving it a chance to clean up. Unlike
/// QProcess::kill this reports a refusal; a worker that has just ended on
/// its own (not yet reaped, so its pid is still ours) is no failure.
void kill_worker(const QProcess& process) {
    const auto pid = static_cast<pid_t>(process.processId());
    if (pid <= 0) return;
    if (::kill(pid, SIGKILL) != 0 && errno != ESRCH) throw LaunchError(std::generic_category().message(errno));
}

/// A stream's text as the console shows it: a cut stream ends with a line
/// that says so.
std::string stream_text(const std::string& text, bool truncated) {
    if (!truncated) return text;
    std::string out = text;
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += TRUNCATED_LINE;
    out += '\n';
    return out;
}

/// Waits for the worker's end until `deadline`, or until `stop` is set.
/// Returns true when it ended; throws on any failure but the time running
/// out. `while_waiting`, when set, runs between waits; an exception it throws
/// ends the wait.
bool wait_for_end(QProcess& process, const QDeadlineTimer& deadline, const std::atomic<bool>* stop,
                  const std::function<void()>& while_waiting) {
    const auto ended_within = [&](int ms) {
        if (process.waitForFinished(ms) || process.state() == QProcess::NotRunning) return true;
        if (process.error() != QProcess::Timedout) throw_process_error(process);
        return false;
    };
    if (stop == nullptr && !while_waiting) return ended_within(remaining_ms(deadline));
    // Waiting in short slices keeps the stop flag within STOP_POLL_MS.
    const int slice = while_waiting ? WATCHED_WAIT_MS : STOP_POLL_MS;
    while ((stop == nullptr || !stop->load()) && !deadline.hasExpired()) {
        if (ended_within(std::min(remaining_ms(deadline), slice))) return true;
        if (while_waiting) while_waiting();
    }
    return false;
}

}  // namespace

std::string worker_verdict_line(const WorkerResult& result, int timeout_seconds) {
    if (result.timed_out) {
        return "[!] Analýza prekrocila casovy limit worker procesu (" + decimal(timeout_seconds) +
               " s). Dokument oznacen jako podezrely.";
    }
    if (!result.exit_code) return "[!] Worker ukoncen bez navratoveho kodu – neocekavany stav.";
    if (*result.exit_code != 0) {
        return "[!] Worker nahlasil podezrely obsah nebo chybu (exit code " + decimal(*result.exit_code) + ").";
    }
    return "Analýza dokončena – worker nenahlasil zadny podezrely obsah.";
}

std::string current_executable() {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) throw LaunchError(error.message());
    return path.string();
}

WorkerResult analyze_pdf_in_subprocess(const std::string& pdf_path, int timeout_seconds,
                                       std::optional<int> memory_limit_mb, const std::string& executable,
                                       const std::optional<std::string>& pictures_dir) {
    std::vector<std::string> options;
    if (pictures_dir) options = {"--pictures", *pictures_dir};
    return run_worker(WorkerLaunch{executable, std::move(options), pdf_path, timeout_seconds, memory_limit_mb, {}});
}

WorkerResult analyze_pdf_in_subprocess_watched(const std::string& pdf_path, int timeout_seconds,
                                               std::optional<int> memory_limit_mb, const std::string& executable,
                                               const std::function<void()>& while_waiting) {
    return run_worker(WorkerLaunch{executable, {}, pdf_path, timeout_seconds, memory_limit_mb, while_waiting});
}

WorkerResult run_worker(const WorkerLaunch& launch, const std::atomic<bool>* stop) {
    // Everything the process's slots use is declared before the process:
    // when anything below throws while the worker runs, ~QProcess kills and
    // reaps the worker and may still deliver its last chunks, so these must
    // outlive it.
    StreamCollector out(WORKER_STREAM_LIMIT_BYTES);
    StreamCollector err(WORKER_STREAM_LIMIT_BYTES);
    // No exception may cross Qt's signal delivery, so a failure to keep a
    // chunk is held until the wait returns; draining goes on meanwhile.
    std::exception_ptr collect_failure;
    const auto drain = [&collect_failure](QByteArray chunk, StreamCollector& collector) {
        if (collect_failure) return;
        try {
            collector.append(std::string_view(chunk.constData(), static_cast<std::size_t>(chunk.size())));
        } catch (...) {
            collect_failure = std::current_exception();
        }
    };

    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    // Both signals are delivered directly, from inside the waitFor* calls
    // below, once per chunk read from a pipe: taking the chunk at once keeps
    // QProcess's own buffers at one pipe's worth, whatever the worker writes.
    QObject::connect(&process, &QProcess::readyReadStandardOutput,
                     [&] { drain(process.readAllStandardOutput(), out); });
    QObject::connect(&process, &QProcess::readyReadStandardError,
                     [&] { drain(process.readAllStandardError(), err); });

    // A run that ends by an exception kills and reaps its worker here, while
    // the slots' objects above still exist (rather than leave it to
    // ~QProcess, which warns).
    struct EndWorkerOnUnwind {
        QProcess& process;
        ~EndWorkerOnUnwind() {
            if (process.state() == QProcess::NotRunning) return;
            process.kill();
            process.waitForFinished(-1);
        }
    } end_worker_on_unwind{process};

    process.start(QString::fromStdString(launch.executable), worker_arguments(launch), QIODevice::ReadOnly);
    const QDeadlineTimer deadline(static_cast<qint64>(std::max(launch.timeout_seconds, 0)) * 1000);
    if (!process.waitForStarted(-1)) throw_process_error(process);

    WorkerResult result;
    if (!wait_for_end(process, deadline, stop, launch.while_waiting)) {
        if (stop != nullptr && stop->load()) {
            result.stopped = true;
        } else {
            result.timed_out = true;
        }
        kill_worker(process);
        if (!process.waitForFinished(-1) && process.state() != QProcess::NotRunning) throw_process_error(process);
    }
    if (collect_failure) std::rethrow_exception(collect_failure);
    if (!result.timed_out && !result.stopped) {
        result.exit_code = process.exitStatus() == QProcess::CrashExit ? -process.exitCode() : process.exitCode();
    }
    result.stdout_truncated = out.truncated();
    result.stderr_truncated = err.truncated();
    result.stdout = out.take_text();
    result.stderr = err.take_text();
    return result;
}

std::string compose_console_text(const WorkerResult& result, int timeout_seconds) {
    std::string text;
    const std::string report = stream_text(result.stdout, result.stdout_truncated);
    if (!is_blank(report)) text += report;
    const std::string diagnostics = stream_text(result.stderr, result.stderr_truncated);
    if (!is_blank(diagnostics)) {
        text += '\n';
        text += STDERR_HEADING;
        text += '\n';
        text += diagnostics;
    }
    text += '\n';
    text += worker_verdict_line(result, timeout_seconds);
    text += '\n';
    return text;
}

std::string compose_launch_error_text(const std::string& message) {
    return "Doslo k chybe pri spousteni worker procesu:\n" + message +
           "\nZkontroluj, prosim, ze je trevalo_pdf aktualni a ze obsahuje funkci pro worker rezim.\n";
}

std::string run_check_console_text(const std::string& pdf_path, int timeout_seconds,
                                   std::optional<int> memory_limit_mb,
                                   const std::optional<std::string>& executable,
                                   const std::optional<std::string>& pictures_dir) {
    try {
        const WorkerResult result =
            analyze_pdf_in_subprocess(pdf_path, timeout_seconds, memory_limit_mb,
                                      executable ? *executable : current_executable(), pictures_dir);
        return compose_console_text(result, timeout_seconds);
    } catch (const std::exception& error) {
        return compose_launch_error_text(error.what());
    } catch (...) {
        return compose_launch_error_text(UNKNOWN_FAILURE_MESSAGE);
    }
}

}  // namespace lumivex
