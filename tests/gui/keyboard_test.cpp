// The window from the keyboard: each shortcut does what its button does (and
// nothing while that button is disabled), tool tips name the shortcuts,
// every control has an accessible name, Tab follows reading order.

#include "trevalo_gui/keyboard.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "gui_test_support.h"
#include "support/pdf_writer.h"
#include "trevalo_gui/lumivex_app.h"

namespace lumivex::gui {
namespace {

// A line of 60 dashes; separators() counts console lines equal to it, and the tests expect one per
// started check.
const QString SEPARATOR = QString(60, QLatin1Char('-'));
const QString STATUS_RUNNING = QStringLiteral("Stav: Probiha analyza\u2026");

// `name` labels each key in SCOPED_TRACE output.
struct Key {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// Keypad Enter is sent with KeypadModifier, the way Qt reports keys from the keypad.
const Key RUN_KEYS[] = {
    {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier},
    {"Ctrl+Enter on the keypad", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier},
    {"F5", Qt::Key_F5, Qt::NoModifier},
};

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override { test::app(); }

    // A window whose worker sleeps `seconds`, shown and active, so that its
    // shortcuts are live.
    void open_window(int seconds = 0) {
        // The worker sleeps `seconds`, prints a finding line and exits 1; with 0 a check ends at
        // once, while 2 keeps it running long enough to press keys during it.
        const std::string worker =
            dir.write("worker.sh", "#!/bin/sh\nsleep " + std::to_string(seconds) + "\necho '[!] nalez'\nexit 1\n")
                .string();
        std::filesystem::permissions(worker, std::filesystem::perms::owner_all);
        recorder = std::make_shared<test::Recorder>();
        window = std::make_unique<LumivexApp>(test::options_for(recorder, worker));
        window->show();
        // The window must be active before the test goes on, so that keys pressed in it reach its
        // shortcuts.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // The worker never reads its file, so a single header line is enough; only the path
        // matters here.
        pdf = QString::fromStdString(dir.write("a.pdf", "%PDF-1.4\n").string());
    }

    // A key pressed where the user's keys go: the focused control.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Falls back to the window when no widget has focus.
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target != nullptr ? target : window.get(), key, modifiers);
    }
    void press(const Key& key) { press(key.key, key.modifiers); }

    // The run button re-enables when a check ends, so this waits for that, up to the default 30000
    // ms.
    bool wait_done() {
        return test::wait_until([&] { return window->btn_run->isEnabled(); });
    }

    qsizetype separators() const { return test::console_lines(window->output).count(SEPARATOR); }

    lumivex::test::TempDir dir;
    std::shared_ptr<test::Recorder> recorder;
    std::unique_ptr<LumivexApp> window;
    QString pdf;
};

TEST_F(Keyboard, CtrlOChoosesAFileAsTheButtonDoes) {
    open_window();
    // Makes the recorded file dialog return `pdf` instead of cancelling.
    recorder->next_choice = pdf;
    press(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(recorder->dialogs.size(), 1u);
    EXPECT_EQ(recorder->dialogs[0].title, QStringLiteral("Vybrat PDF soubor"));
    EXPECT_EQ(window->selected_file, pdf);
    EXPECT_EQ(window->path_label->text(), QStringLiteral("Vybrany soubor: ") + pdf);
}

TEST_F(Keyboard, RunKeysStartTheCheckOfTheChosenFile) {
    open_window();
    recorder->next_choice = pdf;
    window->select_file();
    qsizetype checks = 0;
    for (const Key& key : RUN_KEYS) {
        SCOPED_TRACE(key.name);
        press(key);
        EXPECT_EQ(window->status_label->text(), STATUS_RUNNING);
        EXPECT_FALSE(window->btn_run->isEnabled());
        ASSERT_TRUE(wait_done());
        // The separator count must grow by exactly one per key, so each key started one check and
        // no more.
        EXPECT_EQ(separators(), ++checks);
        EXPECT_TRUE(window->output->document()->toPlainText().contains(QStringLiteral("[!] nalez\n")));
    }
}

TEST_F(Keyboard, RunKeysWithoutAFileShowTheButtonsWarning) {
    open_window();
    for (const Key& key : RUN_KEYS) {
        SCOPED_TRACE(key.name);
        // Cleared for each key, so each key must raise exactly one warning on its own.
        recorder->warnings.clear();
        press(key);
        ASSERT_EQ(recorder->warnings.size(), 1u);
        EXPECT_EQ(recorder->warnings[0].first, QStringLiteral("Zadny soubor"));
        EXPECT_EQ(window->status_label->text(), QStringLiteral("Stav: Pripraveno"));
    }
}

TEST_F(Keyboard, CtrlLClearsTheConsole) {
    open_window();
    // The greeting is present, so an empty document afterwards proves the key cleared it.
    ASSERT_FALSE(window->output->document()->isEmpty());
    // With the editor focused, Ctrl+L must still reach the clear action and not the editor's own
    // key handling.
    window->output->setFocus();
    press(Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(window->output->document()->isEmpty());
}

TEST_F(Keyboard, CtrlQClosesTheWindow) {
    open_window();
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(Keyboard, ShortcutsDoNothingWhileACheckRuns) {
    // A 2-second worker keeps the check running while the keys below are pressed.
    open_window(2);
    recorder->next_choice = pdf;
    window->select_file();
    press(Qt::Key_F5);
    ASSERT_EQ(window->status_label->text(), STATUS_RUNNING);
    ASSERT_EQ(separators(), 1);

    // The buttons they stand for are disabled: no dialog, no second check.
    press(Qt::Key_O, Qt::ControlModifier);
    // Still the single dialog from select_file above.
    EXPECT_TRUE(recorder->dialogs.size() == 1u);
    for (const Key& key : RUN_KEYS) {
        SCOPED_TRACE(key.name);
        press(key);
        EXPECT_EQ(separators(), 1);
        EXPECT_TRUE(recorder->warnings.empty());
    }
    // "Vycistit vystup" stays enabled during a check, and so does its key.
    press(Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(window->output->document()->isEmpty());

    ASSERT_TRUE(wait_done());
    press(Qt::Key_O, Qt::ControlModifier);
    // Once the check ends, Ctrl+O opens the dialog again, a second time in all.
    EXPECT_EQ(recorder->dialogs.size(), 2u);
}

TEST_F(Keyboard, ToolTipsNameTheShortcuts) {
    open_window();
    EXPECT_EQ(window->btn_select->toolTip(), QStringLiteral("Vybrat PDF soubor ke kontrole (Ctrl+O)"));
    EXPECT_EQ(window->btn_run->toolTip(),
              QStringLiteral("Zah\u00e1jit kontrolu vybran\u00e9ho souboru (Ctrl+Enter, F5)"));
    EXPECT_EQ(window->btn_clear->toolTip(), QStringLiteral("Vy\u010distit v\u00fdstup konzole (Ctrl+L)"));
    // tool_tip_with_keys appends the keys in brackets, e.g. "Zavřít" with Ctrl+Q gives "Zavřít
    // (Ctrl+Q)".
    EXPECT_EQ(tool_tip_with_keys(QStringLiteral("Zav\u0159\u00edt"), close_keys()),
              QStringLiteral("Zav\u0159\u00edt (Ctrl+Q)"));
}

TEST_F(Keyboard, EveryControlHasAnAccessibleName) {
    open_window();
    QImage picture(120, 100, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // A banner is applied so that the banner label is visible and is checked as well.
    window->apply_banner(picture, QStringLiteral("https://example.org/akce"));

    int checked = 0;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(widget) != nullptr ||
                             qobject_cast<QLabel*>(widget) != nullptr ||
                             qobject_cast<QPlainTextEdit*>(widget) != nullptr;
        // Hidden widgets are skipped; only visible buttons, labels and text editors are checked.
        if (!control || !widget->isVisible()) continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).trimmed().isEmpty())
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
        ++checked;
    }
    // Guards against the loop silently checking almost nothing.
    EXPECT_GE(checked, 12);
    const auto name = [](QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    };
    EXPECT_EQ(name(window->btn_select), QStringLiteral("Vybrat PDF soubor"));
    EXPECT_EQ(name(window->btn_run), QStringLiteral("Zah\u00e1jit kontrolu"));
    EXPECT_EQ(name(window->btn_clear), QStringLiteral("Vy\u010distit v\u00fdstup"));
    EXPECT_EQ(name(window->output), QStringLiteral("V\u00fdstup kontroly"));
    EXPECT_EQ(name(window->status_label), QStringLiteral("Stav: Pripraveno"));
    EXPECT_EQ(name(window->banner_label), QStringLiteral("Propaga\u010dn\u00ed obr\u00e1zek"));
    // A button's description is its tool tip, with the shortcut.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(window->btn_run)
                    ->text(QAccessible::Description)
                    .contains(QStringLiteral("F5")));
}

TEST_F(Keyboard, TabFollowsReadingOrder) {
    open_window();
    auto* web_link = window->findChild<QLabel*>(QStringLiteral("web_link"));
    ASSERT_NE(web_link, nullptr);
    // Each walk starts from the select button; Shift walks use Backtab, and after the last stop
    // focus wraps back to the select button.
    const auto walk = [&](Qt::KeyboardModifiers modifiers, int steps) {
        std::vector<QWidget*> seen;
        window->btn_select->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < steps; ++i) {
            press(modifiers & Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab, modifiers);
            seen.push_back(QApplication::focusWidget());
        }
        return seen;
    };
    EXPECT_EQ(walk(Qt::NoModifier, 5), (std::vector<QWidget*>{window->btn_run, window->btn_clear, window->output,
                                                              web_link, window->btn_select}));
    EXPECT_EQ(walk(Qt::ShiftModifier, 5), (std::vector<QWidget*>{web_link, window->output, window->btn_clear,
                                                                 window->btn_run, window->btn_select}));

    // A banner that opens a link is a stop after the web link.
    QImage picture(120, 100, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    window->apply_banner(picture, QStringLiteral("https://example.org/akce"));
    // With a linked banner the cycle has one more stop, so it takes six steps to wrap.
    EXPECT_EQ(walk(Qt::NoModifier, 6), (std::vector<QWidget*>{window->btn_run, window->btn_clear, window->output,
                                                              web_link, window->banner_label, window->btn_select}));
}

TEST_F(Keyboard, FocusedControlAsTheUserSeesIt) {
    open_window();
    window->btn_select->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), window->btn_run);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    // A picture in the build folder, for a look by eye.
    const QDir build_dir(QFileInfo(QStringLiteral(LUMIVEX_EXE)).dir().filePath(QStringLiteral("..")));
    const QString path = QDir::cleanPath(build_dir.filePath(QStringLiteral("window_keyboard_focus.png")));
    EXPECT_TRUE(window->grab().save(path)) << path.toStdString();

    // A ring in the text colour inside the button's edge; none on a button
    // focused by the mouse.
    const auto edge = [&](QPushButton* button) {
        // A pixel one column in from the left edge, at half the height, where a focus ring would
        // be drawn.
        return button->grab().toImage().pixelColor(1, button->height() / 2);
    };
    EXPECT_EQ(edge(window->btn_run), QColor(QLatin1String(COLOR_TEXT_MAIN)));
    // The unfocused button shows the soft accent colour at that pixel, not the ring.
    EXPECT_EQ(edge(window->btn_clear), QColor(QLatin1String(COLOR_ACCENT_SOFT)));
    window->btn_clear->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    // Focus given by the mouse draws no ring, and the run button, which lost focus, loses its
    // ring.
    EXPECT_EQ(edge(window->btn_clear), QColor(QLatin1String(COLOR_ACCENT_SOFT)));
    EXPECT_EQ(edge(window->btn_run), QColor(QLatin1String(COLOR_ACCENT_SOFT)));
}

TEST_F(Keyboard, LinksOpenWithEnterAndSpace) {
    open_window();
    auto* web_link = window->findChild<QLabel*>(QStringLiteral("web_link"));
    ASSERT_NE(web_link, nullptr);
    web_link->setFocus(Qt::TabFocusReason);
    // Both keys must open the link, giving two recorded openings.
    press(Qt::Key_Return);
    press(Qt::Key_Space);
    ASSERT_EQ(recorder->opened.size(), 2u);
    EXPECT_EQ(recorder->opened[0], QUrl(QStringLiteral("https://www.korvanta.example")));

    QImage picture(120, 100, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    window->apply_banner(picture, QStringLiteral("https://example.org/akce"));
    window->banner_label->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    ASSERT_EQ(recorder->opened.size(), 3u);
    // The third opening is the banner's own link, set by apply_banner.
    EXPECT_EQ(recorder->opened[2], QUrl(QStringLiteral("https://example.org/akce")));
}

}  // namespace
}  // namespace lumivex::gui

// Shares the window tests' main, which ends the process at once after the tests.
int main(int argc, char** argv) { lumivex::gui::test::run_all_tests(argc, argv); }
