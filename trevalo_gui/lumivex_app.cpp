#include "trevalo_gui/lumivex_app.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "trevalo_gui/banner.h"
#include "trevalo_gui/console.h"
#include "trevalo_gui/file_intake.h"
#include "trevalo_gui/keyboard.h"
#include "trevalo_gui/lanczos.h"
#include "trevalo_gui/page_view.h"
#include "trevalo_gui/resources.h"
#include "trevalo_gui/theme.h"
#include "trevalo_pdf/launcher.h"
#include "trevalo_pdf/text_util.h"

#if defined(__SANITIZE_ADDRESS__)
#define LUMIVEX_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMIVEX_LEAK_CHECK 1
#endif
#endif
#ifndef LUMIVEX_LEAK_CHECK
#define LUMIVEX_LEAK_CHECK 0
#endif
#if LUMIVEX_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace lumivex::gui {

namespace {

constexpr int WORKER_TIMEOUT_SECONDS = 10;
constexpr int WORKER_MEMORY_LIMIT_MB = 512;
constexpr int ICON_SIZE = 32;

QString utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Runs `call` on the window thread as soon as the event loop gets to it,
// unless the window is gone by then. Safe from any thread: the queued call
// is addressed to the application object, which outlives every window, and
// the window pointer is only looked at on the window thread.
template <typename Call>
void post_to_window(QPointer<LumivexApp> window, Call call) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    QMetaObject::invokeMethod(
        app,
        [window = std::move(window), call = std::move(call)]() mutable {
            if (!window.isNull()) call(*window);
        },
        Qt::QueuedConnection);
}

}  // namespace

WindowServices WindowServices::desktop() {
    WindowServices services;
    services.choose_file = [](QWidget* parent, const QString& title, const QString& filters) {
        return QFileDialog::getOpenFileName(parent, title, QString(), filters);
    };
    services.show_warning = [](QWidget* parent, const QString& title, const QString& message) {
        QMessageBox::warning(parent, title, message);
    };
    services.open_url = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    services.start_thread = [](std::function<void()> work) { std::thread(std::move(work)).detach(); };
    return services;
}

QString default_promo_base_url() {
    const QString configured = qEnvironmentVariable(PROMO_URL_VARIABLE);
    return configured.isEmpty() ? QString::fromLatin1(PROMO_BASE_URL) : configured;
}

LumivexApp::LumivexApp(WindowOptions options)
    : QMainWindow(nullptr),
      PROMO_IMAGE_URL(options.promo_base_url + QLatin1String(PROMO_IMAGE_PATH)),
      PROMO_LINK_URL(options.promo_base_url + QLatin1String(PROMO_LINK_PATH)),
      services_(std::move(options.services)),
      worker_executable_(std::move(options.worker_executable)) {
    // The optional fields start absent (their declarations).
    setObjectName(QStringLiteral("LumivexApp"));
    setWindowTitle(QString::fromUtf8(APP_TITLE));
    setMinimumSize(900, 550);
    // A missing or unusable icon file leaves the default icon.
    setWindowIcon(QIcon(resource_path(QStringLiteral("icon.ico"))));
    _setup_style();  // also gives the window its background
    _load_icon();
    _build_ui();
    worker_timeout_seconds = WORKER_TIMEOUT_SECONDS;
    worker_memory_limit_mb = WORKER_MEMORY_LIMIT_MB;
    install_keyboard_access(*this);
    accept_file_drops(*this);
}

void LumivexApp::_setup_style() {
    install_font_fallbacks();
    select_fusion_style();
    // The palette before the style sheet: its disabled buttons take their
    // colours from it.
    install_dark_palette();
    install_qt_translations();
    setStyleSheet(style_sheet());
}

void LumivexApp::_load_icon() {
    if (!QImageReader::supportedImageFormats().contains("jpeg")) return;
    if (!QFileInfo::exists(ICON_PATH())) return;
    QImage picture(ICON_PATH());
    if (picture.isNull()) return;
    const QImage scaled = lanczos3_resize(picture, ICON_SIZE, ICON_SIZE);
    if (scaled.isNull()) return;
    const QPixmap pixmap = QPixmap::fromImage(scaled);
    if (pixmap.isNull()) return;
    icon_image = pixmap;
    const QIcon icon(pixmap);
    setWindowIcon(icon);
    QApplication::setWindowIcon(icon);  // windows opened later get it too
}

// ---- Console ---------------------------------------------------------------

void LumivexApp::_append_line(const QString& text) { append_plain(output, text); }

void LumivexApp::_append_analysis_output(const QString& text) { append_tagged(output, text.toStdString()); }

void LumivexApp::_set_status(const QString& text) { status_label->setText(text); }

void LumivexApp::clear_output() { clear_console(output); }

// ---- Workflow --------------------------------------------------------------

void LumivexApp::select_file() {
    const QString filters = QStringLiteral("PDF soubory (*.pdf);;Vsechny soubory (*.*)");
    const QString path = services_.choose_file(this, QStringLiteral("Vybrat PDF soubor"), filters);
    if (path.isEmpty()) return;
    set_selected_file(path);
}

void LumivexApp::set_selected_file(const QString& path) {
    selected_file = path;
    const std::string path_utf8 = path.toStdString();
    selected_label->setText(QStringLiteral("Vybrany soubor: ") + utf8(path_file_name(path_utf8)));
    path_label->setText(QStringLiteral("Vybrany soubor: ") + path);
    _append_line(QStringLiteral("\nVybrany soubor: ") + path + QLatin1Char('\n'));
}

void LumivexApp::start_analysis() {
    if (!selected_file.has_value() || selected_file->isEmpty()) {
        services_.show_warning(this, QStringLiteral("Zadny soubor"),
                               QStringLiteral("Nejprve vyber PDF soubor, ktery chces zkontrolovat."));
        return;
    }
    btn_run->setEnabled(false);
    btn_select->setEnabled(false);
    _set_status(QStringLiteral("Stav: Probiha analyza\u2026"));
    _append_line(QLatin1Char('\n') + QString(60, QLatin1Char('-')) + QLatin1Char('\n'));
    _append_line(QStringLiteral("Spoustim analyzu PDF v izolovanem worker procesu\u2026\n\n"));

    // Without a thread nothing would ever enable the buttons again, so a
    // failure to start one is shown like a launch failure and the check ends.
    std::string failure;
    try {
        AnalysisJob job{QPointer<LumivexApp>(this), selected_file->toStdString(), worker_timeout_seconds,
                        worker_memory_limit_mb, worker_executable_, pictures->begin_check()};
        services_.start_thread([job = std::move(job)]() mutable { _run_analysis_thread(std::move(job)); });
        return;
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = UNKNOWN_FAILURE_MESSAGE;
    }
    _finish_analysis(utf8(compose_launch_error_text(failure)));
}

void LumivexApp::_finish_analysis(const QString& output_text) {
    const int first_block = output->document()->blockCount() - 1;  // where the text begins
    _append_analysis_output(output_text + QLatin1Char('\n'));
    pictures->check_finished(first_block);
    _set_status(QStringLiteral("Stav: Hotovo"));
    btn_run->setEnabled(true);
    btn_select->setEnabled(true);
}

void LumivexApp::_run_analysis_thread(AnalysisJob job) {
    // The check itself never throws but for want of memory; even then one
    // text is posted, so that the window ends the check.
    try {
        const std::optional<std::string> executable =
            job.executable.empty() ? std::nullopt : std::optional<std::string>(job.executable);
        const std::string text =
            run_check_console_text(job.pdf_path, job.timeout_seconds, job.memory_limit_mb, executable,
                                   job.pictures_dir);
        post_to_window(job.window, [text = utf8(text)](LumivexApp& window) { window._finish_analysis(text); });
    } catch (...) {
        try {
            post_to_window(job.window, [](LumivexApp& window) {
                window._finish_analysis(utf8(compose_launch_error_text(UNKNOWN_FAILURE_MESSAGE)));
            });
        } catch (...) {
            // Nothing can be posted at all; the window stays in its check.
        }
    }
}

// ---- Banner ----------------------------------------------------------------

void LumivexApp::_start_banner_thread() {
    try {
        std::thread(&LumivexApp::_load_promo_banner, QPointer<LumivexApp>(this), PROMO_IMAGE_URL, PROMO_LINK_URL)
            .detach();
    } catch (const std::system_error&) {
        // The banner is decoration: without a thread the strip stays empty.
    }
}

void LumivexApp::_load_promo_banner(QPointer<LumivexApp> window, QUrl image_url, QUrl link_url) {
    try {
        if (QImageReader::supportedImageFormats().isEmpty()) return;
        std::optional<PromoBanner> banner = fetch_promo_banner(image_url, link_url);
        if (!banner) return;
        post_to_window(std::move(window), [banner = std::move(*banner)](LumivexApp& target) {
            target.apply_banner(banner.image, banner.link);
        });
    } catch (...) {
        // Any failure leaves the strip empty, silently.
    }
}

void LumivexApp::apply_banner(const QImage& image, const std::optional<QString>& link) {
    banner_image = QPixmap::fromImage(image);
    banner_link = link;
    if (banner_label == nullptr) return;
    banner_label->setPixmap(*banner_image);
    // A banner that opens something is reached with Tab like the web link.
    const bool opens = link.has_value() && !link->isEmpty() && is_openable_link(*link);
    banner_label->setFocusPolicy(opens ? Qt::TabFocus : Qt::NoFocus);
}

void LumivexApp::_on_banner_click() {
    if (!banner_link.has_value() || banner_link->isEmpty() || !is_openable_link(*banner_link)) return;
    services_.open_url(QUrl(*banner_link));
}

// ---- Window mode -----------------------------------------------------------

void main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Ties the window to its menu entry (lumivex.desktop): name and icon on
    // desktops that match windows to entries by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("lumivex"));
    LumivexApp window;
    choose_from_arguments(window, QApplication::arguments().mid(1));
    run_until_closed(window);
}

void run_until_closed(LumivexApp& window) {
    window.show();
    const int status = QApplication::exec();
    // A detached thread may still wait for a worker or the network; ending
    // here leaves no destructor running under it.
    end_process_now(status);
}

void end_process_now(int status) {
    std::fflush(nullptr);
#if LUMIVEX_LEAK_CHECK
    // What the threads still use is reachable from their stacks and is no
    // leak; a leak ends the process here with LeakSanitizer's report.
    __lsan_do_leak_check();
#endif
    std::_Exit(status);
}

}  // namespace lumivex::gui
