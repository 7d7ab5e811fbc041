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
#include <system_error>

#include <signal.h>
#include <sys/types.h>

#include "trevalo_pdf/launcher_stream.h"
#include "trevalo_pdf/text_util.h"

namespace lumivex {

namespace {

constexpr std::string_view STDERR_HEADING = "[Diagnostika worker procesu (stderr)]:";
constexpr std::string_view TRUNCATED_LINE = "[!] Výstup worker procesu byl zkrácen (limit 8 MiB).";

std::string decimal(long long value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

QStringList worker_arguments(const std::string& pdf_path, std::optional<int> memory_limit_mb,
                             const std::optional<std::string>& pictures_dir) {
    QStringList arguments{QStringLiteral("--worker")};
    if (memory_limit_mb) {
        arguments << QStringLiteral("--mem-limit-mb") << QString::fromStdString(decimal(*memory_limit_mb));
    }
    if (pictures_dir) arguments << QStringLiteral("--pictures") << QString::fromStdString(*pictures_dir);
    arguments << QString::fromStdString(pdf_path);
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

std::string verdict_line(const WorkerResult& result, int timeout_seconds) {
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

}  // namespace

std::string current_executable() {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) throw LaunchError(error.message());
    return path.string();
}

WorkerResult analyze_pdf_in_subprocess(const std::string& pdf_path, int timeout_seconds,
                                       std::optional<int> memory_limit_mb, const std::string& executable,
                                       const std::optional<std::string>& pictures_dir) {
    StreamCollector out(WORKER_STREAM_LIMIT_BYTES);
    StreamCollector err(WORKER_STREAM_LIMIT_BYTES);

    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    // Both signals are delivered directly, from inside the waitFor* calls
    // below, once per chunk read from a pipe: taking the chunk at once keeps
    // QProcess's own buffers at one pipe's worth, whatever the worker writes.
    // No exception may cross Qt's signal delivery, so a failure to keep a
    // chunk is held until the wait returns; draining goes on meanwhile.
    std::exception_ptr collect_failure;
    const auto drain = [&](QByteArray chunk, StreamCollector& collector) {
        if (collect_failure) return;
        try {
            collector.append(std::string_view(chunk.constData(), static_cast<std::size_t>(chunk.size())));
        } catch (...) {
            collect_failure = std::current_exception();
        }
    };
    QObject::connect(&process, &QProcess::readyReadStandardOutput,
                     [&] { drain(process.readAllStandardOutput(), out); });
    QObject::connect(&process, &QProcess::readyReadStandardError,
                     [&] { drain(process.readAllStandardError(), err); });

    process.start(QString::fromStdString(executable), worker_arguments(pdf_path, memory_limit_mb, pictures_dir),
                  QIODevice::ReadOnly);
    const QDeadlineTimer deadline(static_cast<qint64>(std::max(timeout_seconds, 0)) * 1000);
    if (!process.waitForStarted(-1)) throw_process_error(process);

    WorkerResult result;
    if (!process.waitForFinished(remaining_ms(deadline)) && process.state() != QProcess::NotRunning) {
        if (process.error() != QProcess::Timedout) throw_process_error(process);
        result.timed_out = true;
        kill_worker(process);
        if (!process.waitForFinished(-1) && process.state() != QProcess::NotRunning) throw_process_error(process);
    }
    if (collect_failure) std::rethrow_exception(collect_failure);
    if (!result.timed_out) {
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
    text += verdict_line(result, timeout_seconds);
    text += '\n';
    return text;
}

std::string compose_launch_error_text(const std::string& message) {
    return "Doslo k chybe pri spousteni worker procesu:\n" + message +
           "\nZkontroluj, prosim, ze je trevalo_pdf aktualni a ze obsahuje funkci pro worker rezim.\n";
}

std::string run_check_console_text(const std::string& pdf_path, int timeout_seconds,
                                   std::optional<int> memory_limit_mb,
                                   const std::optional<std::string>& executable) {
    try {
        const WorkerResult result = analyze_pdf_in_subprocess(
            pdf_path, timeout_seconds, memory_limit_mb, executable ? *executable : current_executable());
        return compose_console_text(result, timeout_seconds);
    } catch (const std::exception& error) {
        return compose_launch_error_text(error.what());
    } catch (...) {
        return compose_launch_error_text("neznama chyba");
    }
}

}  // namespace lumivex
