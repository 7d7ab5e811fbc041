// How long the console takes to show a very long report: 100,000 lines
// (8 MiB) of finding heads, notices, detail lines and plain lines, appended
// with the tagging append, then one repaint of the window.
//
//   build/bench/console_append_bench [lines]

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "trevalo_gui/lumivex_app.h"

namespace {

std::string make_report(int lines, std::size_t target_bytes) {
    // The filler keeps every line near the average length the target asks for.
    const std::size_t per_line = (target_bytes + static_cast<std::size_t>(lines) - 1) / static_cast<std::size_t>(lines);
    const char* kinds[] = {
        "[!] Text mimo viditelnou oblast stranky (strana %d): ",
        "    Text: 'skryty pokyn pro automaticke zpracovani \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88 %d ",
        "INFO: Objekt %d obsahuje akci /URI: ",
        "    Pozice: x=72.0, y=700.0, velikost pisma 12.00, barva #ffffff, radek %d ",
        "    Hodnota: 'pole formulare %d' ",
        "--- Anal\xC3\xBDza strany %d --- ",
    };
    std::string report;
    report.reserve(target_bytes + 1024);
    char head[256];
    for (int i = 0; i < lines; ++i) {
        const int n = std::snprintf(head, sizeof head, kinds[i % 6], i);
        report.append(head, static_cast<std::size_t>(n));
        if (per_line > static_cast<std::size_t>(n) + 1) report.append(per_line - static_cast<std::size_t>(n) - 1, 'a');
        report.push_back('\n');
    }
    return report;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
    QApplication app(argc, argv);

    lumivex::gui::WindowOptions options;
    options.promo_base_url = QStringLiteral("http://127.0.0.1:1");  // no network in a benchmark
    lumivex::gui::LumivexApp window(options);
    window.resize(1200, 800);
    window.show();
    QApplication::processEvents();

    const std::string report = make_report(lines, 8u << 20);
    const QString text = QString::fromStdString(report);

    QElapsedTimer timer;
    timer.start();
    window._append_analysis_output(text);
    const qint64 append_ms = timer.elapsed();

    timer.restart();
    QApplication::processEvents();
    const QPixmap shot = window.grab();
    const qint64 repaint_ms = timer.elapsed();

    std::printf("lines: %d, bytes: %zu, blocks in console: %d\n", lines, report.size(),
                window.output->document()->blockCount());
    std::printf("_append_analysis_output: %lld ms\n", static_cast<long long>(append_ms));
    std::printf("first repaint after it:  %lld ms (%dx%d)\n", static_cast<long long>(repaint_ms), shot.width(),
                shot.height());
    std::fflush(stdout);
    std::_Exit(0);  // the banner thread may still be running
}
