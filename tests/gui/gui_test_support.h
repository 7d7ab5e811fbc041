#pragma once
// Shared by the window tests: one application object for the whole test
// program, services that record instead of opening dialogs, and a reader for
// the console's coloured pieces.

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QDeadlineTimer>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "trevalo_gui/console_tags.h"
#include "trevalo_gui/lumivex_app.h"
#include "trevalo_gui/theme.h"

// Readable failure messages for Qt texts and console tags.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '{';
    for (const QString& text : list) *out << "\n  \"" << text.toStdString() << '"';
    *out << " }";
}

namespace lumivex::gui {
inline void PrintTo(ConsoleTag tag, std::ostream* out) {
    *out << (tag == ConsoleTag::warn ? "warn" : tag == ConsoleTag::hidden ? "hidden" : "none");
}
}  // namespace lumivex::gui

namespace lumivex::gui::test {

/// The application object, created on first use and kept until the process
/// ends (detached threads may still post to it at the very end).
inline QApplication& app() {
    static int argc = 1;
    static char name[] = "lumivex_gui_test";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

/// The main of every window test program. Like the program itself it ends
/// at once (end_process_now, with the leak check of a sanitized build): a
/// window's detached threads (the banner fetch, a check) may still run, and
/// static destructors must not run under them.
[[noreturn]] inline void run_all_tests(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    end_process_now(status);
}

/// Processes events until `done` holds or `timeout_ms` ran out.
inline bool wait_until(const std::function<bool()>& done, int timeout_ms = 30000) {
    QDeadlineTimer deadline(timeout_ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

/// What the window asked of its dialogs and browser.
struct Recorder {
    struct Dialog {
        QString title;
        QString filters;
    };
    std::vector<Dialog> dialogs;
    QString next_choice;  ///< what the file dialog "returns"; empty = cancel
    std::vector<std::pair<QString, QString>> warnings;
    std::vector<QUrl> opened;
};

/// Options whose services record into `recorder`; the worker is `worker`,
/// and the promotional server is a closed local port, so nothing leaves the
/// machine.
inline WindowOptions options_for(const std::shared_ptr<Recorder>& recorder, std::string worker = LUMIVEX_EXE) {
    WindowOptions options;
    options.services.choose_file = [recorder](QWidget*, const QString& title, const QString& filters) {
        recorder->dialogs.push_back({title, filters});
        return recorder->next_choice;
    };
    options.services.show_warning = [recorder](QWidget*, const QString& title, const QString& message) {
        recorder->warnings.emplace_back(title, message);
    };
    options.services.open_url = [recorder](const QUrl& url) { recorder->opened.push_back(url); };
    options.worker_executable = std::move(worker);
    options.promo_base_url = QStringLiteral("http://127.0.0.1:1");
    return options;
}

/// The tag a piece of console text shows, read back from its colour.
inline ConsoleTag tag_of(const QTextCharFormat& format) {
    if (!format.hasProperty(QTextFormat::ForegroundBrush)) return ConsoleTag::none;
    const QColor colour = format.foreground().color();
    if (colour == QColor(QLatin1String(COLOR_WARN_FG))) return ConsoleTag::warn;
    if (colour == QColor(QLatin1String(COLOR_HIDDEN_FG))) return ConsoleTag::hidden;
    return ConsoleTag::none;  // a colour of no tag; the comparison will show it
}

/// One character of the console and its tag. Block ends read as '\n' with
/// no tag of their own (`is_break`).
struct ConsoleChar {
    QChar ch;
    ConsoleTag tag;
    bool is_break;
};

inline std::vector<ConsoleChar> console_chars(const QPlainTextEdit* console) {
    std::vector<ConsoleChar> chars;
    for (QTextBlock block = console->document()->begin(); block.isValid(); block = block.next()) {
        if (block != console->document()->begin()) chars.push_back({QLatin1Char('\n'), ConsoleTag::none, true});
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const ConsoleTag tag = tag_of(fragment.charFormat());
            for (QChar ch : fragment.text()) chars.push_back({ch, tag, false});
        }
    }
    return chars;
}

/// The console's lines (block texts), for readable expectations.
inline QStringList console_lines(const QPlainTextEdit* console) {
    return console->document()->toPlainText().split(QLatin1Char('\n'));
}

/// The tag of the console line that equals `line` (the last such line).
inline std::optional<ConsoleTag> tag_of_line(const QPlainTextEdit* console, const QString& line) {
    std::optional<ConsoleTag> found;
    for (QTextBlock block = console->document()->begin(); block.isValid(); block = block.next()) {
        if (block.text() != line || block.begin().atEnd()) continue;
        found = tag_of(block.begin().fragment().charFormat());
    }
    return found;
}

}  // namespace lumivex::gui::test
