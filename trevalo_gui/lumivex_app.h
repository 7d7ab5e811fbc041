#pragma once
// The main window: a dark header with the status, a button row, the console
// that shows every check's report, a footer and the banner strip. All of its
// operations run on the window thread; a check runs on a detached analysis
// thread and the banner is fetched on a detached banner thread, and both hand
// their results back only through queued calls guarded by the window's
// lifetime.

#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace lumivex::gui {

class FindingPicturesPanel;

inline constexpr char APP_TITLE[] = "Korvanta Lumivex v. 1.2";

/// The promotional server and the two paths fetched from it.
inline constexpr char PROMO_BASE_URL[] = "https://promo.lumivex.example";
inline constexpr char PROMO_IMAGE_PATH[] = "/files/promo.png";
inline constexpr char PROMO_LINK_PATH[] = "/files/linkPromo.txt";

/// The maker's web site, opened from the footer.
inline constexpr char MAKER_WEB_URL[] = "https://www.korvanta.example";

/// The modal dialogs and the browser, replaceable so that tests can drive
/// the window without nested event loops.
struct WindowServices {
    /// Shows the modal open-file dialog; returns the chosen path, or an empty
    /// text when the user cancelled. `filters` are Qt filter strings.
    std::function<QString(QWidget* parent, const QString& title, const QString& filters)> choose_file;
    /// Shows a modal warning box and returns once it was dismissed.
    std::function<void(QWidget* parent, const QString& title, const QString& message)> show_warning;
    /// Opens a URL in the system's web browser; the result is ignored.
    std::function<void(const QUrl& url)> open_url;
    /// Runs `work` on a new detached thread; throws when it cannot.
    std::function<void(std::function<void()> work)> start_thread;

    /// The real dialogs and the desktop's browser.
    static WindowServices desktop();
};

/// The environment variable that replaces PROMO_BASE_URL when set and not
/// empty (a site's own server, or a local one for tests).
inline constexpr char PROMO_URL_VARIABLE[] = "LUMIVEX_PROMO_URL";

/// Scheme and host of the promotional server: $LUMIVEX_PROMO_URL, or
/// PROMO_BASE_URL when that is unset or empty.
QString default_promo_base_url();

/// What a window is built with. The defaults are the program's own.
struct WindowOptions {
    WindowServices services = WindowServices::desktop();
    /// The executable started as the worker; empty means this program,
    /// located when a check starts.
    std::string worker_executable;
    /// Scheme and host of the promotional server.
    QString promo_base_url = default_promo_base_url();
};

class LumivexApp : public QMainWindow {
    Q_OBJECT

public:
    /// Builds the whole window, writes the greeting and starts the banner
    /// thread. Does not show the window.
    explicit LumivexApp(WindowOptions options = {});

    // Window state. Written only on the window thread; the analysis thread
    // gets a copy of what it needs when it is started.
    std::optional<QString> selected_file;
    std::optional<QPixmap> icon_image;   ///< the 32 x 32 window icon picture
    std::optional<QPixmap> hero_image;   ///< the 40 x 40 header image
    std::optional<QPixmap> banner_image;
    std::optional<QString> banner_link;
    QLabel* banner_label = nullptr;

    QLabel* status_label = nullptr;
    QPushButton* btn_select = nullptr;
    QLabel* selected_label = nullptr;
    QPushButton* btn_run = nullptr;
    QPushButton* btn_clear = nullptr;
    QLabel* path_label = nullptr;
    QPlainTextEdit* output = nullptr;
    /// Page pictures of the last check and the button that shows them.
    FindingPicturesPanel* pictures = nullptr;

    int worker_timeout_seconds = 0;
    int worker_memory_limit_mb = 0;

    const QUrl PROMO_IMAGE_URL;
    const QUrl PROMO_LINK_URL;

    bool _has_icon_image() const { return icon_image.has_value(); }

    // Console (window thread).
    /// Appends `text` untagged as one piece and scrolls to the end.
    void _append_line(const QString& text);
    /// Appends `text` line by line, each line coloured by its prefix, and
    /// scrolls to the end once.
    void _append_analysis_output(const QString& text);
    void _set_status(const QString& text);

    // The three button commands.
    void clear_output();
    void select_file();
    void start_analysis();

    /// Makes `path` the chosen file, as a choice in the file dialog does:
    /// stores it in `selected_file` and shows it in both file labels and the
    /// console. Used by select_file, a dropped file and the command line.
    void set_selected_file(const QString& path);

    /// Shows a check's text and ends the check.
    void _finish_analysis(const QString& output_text);

    /// What one check needs, copied on the window thread when it starts.
    struct AnalysisJob {
        QPointer<LumivexApp> window;
        std::string pdf_path;  ///< UTF-8
        int timeout_seconds;
        int memory_limit_mb;
        std::string executable;  ///< empty: this program
        std::optional<std::string> pictures_dir;  ///< where the worker puts page pictures
    };
    /// The body of the analysis thread: runs run_check_console_text (the
    /// worker's text, or the launch error text) and posts exactly one
    /// _finish_analysis.
    static void _run_analysis_thread(AnalysisJob job);

    // Banner.
    /// The body of the banner thread: fetches, prepares and posts apply_banner;
    /// any failure posts nothing.
    static void _load_promo_banner(QPointer<LumivexApp> window, QUrl image_url, QUrl link_url);
    /// Shows the prepared picture and keeps the link (window thread).
    void apply_banner(const QImage& image, const std::optional<QString>& link);
    /// Opens `banner_link` when it is an http or https URL; otherwise nothing.
    void _on_banner_click();

private:
    void _setup_style();
    void _load_icon();
    void _build_ui();
    void _start_banner_thread();

    WindowServices services_;
    std::string worker_executable_;
};

/// Ends the process at once with `status`, as std::_Exit does: no
/// destructor and no exit handler runs under the detached threads. In a
/// build with LeakSanitizer the leak check runs first (it would otherwise
/// be skipped), and a leak makes the status LeakSanitizer's failure status.
[[noreturn]] void end_process_now(int status);

/// Window mode: builds the window and runs it with run_until_closed.
[[noreturn]] void main(int argc, char** argv);

/// Shows `window`, runs the event loop until it is closed, then ends the
/// process at once with the loop's status: background threads (a check, the
/// banner fetch) are neither waited for nor torn down.
[[noreturn]] void run_until_closed(LumivexApp& window);

}  // namespace lumivex::gui
