// The theme's own parts: the dark application palette under Fusion, the
// disabled buttons and scroll bar drawn dark, and Qt's standard dialogs in
// Czech. Pictures of the window during a check and of the two standard
// dialogs are saved in the build folder for a look by eye.

#include "trevalo_gui/lumivex_app.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QTranslator>
#include <filesystem>

#include "gui_test_support.h"
#include "support/pdf_writer.h"

namespace lumivex::gui {
namespace {

// Where the pictures go: the build folder.
QString picture_path(const char* name) {
    // The build folder is the parent of the folder holding the program.
    const QDir build_dir(QFileInfo(QStringLiteral(LUMIVEX_EXE)).dir().filePath(QStringLiteral("..")));
    return QDir::cleanPath(build_dir.filePath(QLatin1String(name)));
}

void save_picture(QWidget* widget, const char* name) {
    // Posted layout requests are delivered first, so the grab shows the final geometry.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QString path = picture_path(name);
    EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
}

// The mean lightness (0..255) of a widget as drawn.
int mean_lightness(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    long long sum = 0;
    long long count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x, ++count) sum += QColor(image.pixel(x, y)).lightness();
    return count == 0 ? -1 : static_cast<int>(sum / count);
}

// Every text a dialog shows in its labels and buttons.
QStringList texts_of(QWidget* dialog) {
    QStringList texts;
    // Labels first, then buttons, found at any depth.
    for (const QLabel* label : dialog->findChildren<QLabel*>()) texts << label->text();
    for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) texts << button->text();
    return texts;
}

class Theme : public ::testing::Test {
protected:
    void SetUp() override {
        test::app();
        recorder = std::make_shared<test::Recorder>();
    }

    std::unique_ptr<LumivexApp> open_window(const std::string& worker) {
        // A window whose worker is the given executable, with the recording services.
        return std::make_unique<LumivexApp>(test::options_for(recorder, worker));
    }

    lumivex::test::TempDir dir;
    std::shared_ptr<test::Recorder> recorder;
};

TEST_F(Theme, ApplicationPaletteIsTheWindowsDarkOne) {
    // A window is opened before the application palette and style are read.
    const auto window = open_window(LUMIVEX_EXE);
    const QPalette palette = QApplication::palette();
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    EXPECT_EQ(palette.color(QPalette::Window), QColor(QLatin1String(COLOR_BG_PANEL)));
    EXPECT_EQ(palette.color(QPalette::Base), QColor(QLatin1String(COLOR_MONO_BG)));
    EXPECT_EQ(palette.color(QPalette::Button), QColor(QLatin1String(COLOR_ACCENT_SOFT)));
    EXPECT_EQ(palette.color(QPalette::WindowText), QColor(QLatin1String(COLOR_TEXT_MAIN)));
    EXPECT_EQ(palette.color(QPalette::Highlight), QColor(QLatin1String(COLOR_ACCENT)));
    // Every background role is dark and every text role light, in both the
    // active and the disabled group.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Disabled}) {
        for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase,
                                               QPalette::Button, QPalette::ToolTipBase}) {
            SCOPED_TRACE(static_cast<int>(role));
            // Backgrounds must stay below lightness 60 and texts above 90. SCOPED_TRACE names the
            // failing role by its number.
            EXPECT_LT(palette.color(group, role).lightness(), 60);
        }
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            SCOPED_TRACE(static_cast<int>(role));
            EXPECT_GT(palette.color(group, role).lightness(), 90);
        }
    }
}

TEST_F(Theme, ButtonsStayDarkWhileACheckRuns) {
    // The worker is a shell script that sleeps for 1 second, so the check lasts long enough for
    // the disabled buttons to be seen. owner_all makes the script executable.
    const auto window = open_window(dir.write("worker.sh", "#!/bin/sh\nsleep 1\nexit 0\n").string());
    std::filesystem::permissions(dir.path() / "worker.sh", std::filesystem::perms::owner_all);
    // Enough lines for the console's scroll bar to show.
    for (int i = 0; i < 80; ++i) window->_append_line(QStringLiteral("Řádek %1\n").arg(i));
    window->show();
    recorder->next_choice = QString::fromStdString(dir.write("a.pdf", "%PDF-1.4\n").string());
    window->select_file();
    // While the worker runs, Run and Select are disabled.
    window->start_analysis();
    ASSERT_FALSE(window->btn_run->isEnabled());
    ASSERT_FALSE(window->btn_select->isEnabled());
    save_picture(window.get(), "window_during_check_dark.png");

    // A disabled button is a dark block with dim text, not a light one.
    for (QPushButton* button : {window->btn_run, window->btn_select}) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_LT(mean_lightness(button), 60);
    }
    QScrollBar* scroll = window->output->verticalScrollBar();
    ASSERT_TRUE(scroll->isVisible());
    EXPECT_LT(mean_lightness(scroll), 80);
    // Waits for the worker to end, so the test does not finish in the middle of a check.
    ASSERT_TRUE(test::wait_until([&] { return window->btn_run->isEnabled(); }));
}

TEST_F(Theme, QtsOwnTextsAreCzech) {
    const auto window = open_window(LUMIVEX_EXE);
    ASSERT_TRUE(install_qt_translations()) << "qt6-translations-l10n is missing";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Zrušit"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"), QStringLiteral("Název &souboru:"));
    // Asking again installs nothing twice.
    EXPECT_TRUE(install_qt_translations());
    EXPECT_EQ(QCoreApplication::instance()->findChildren<QTranslator*>().size(), 1);
}

// The real dialogs, as the window opens them, looked at while they are up.
TEST_F(Theme, FileDialogIsDarkAndCzech) {
    const auto window = open_window(LUMIVEX_EXE);
    window->show();
    const WindowServices desktop = WindowServices::desktop();
    QStringList texts;
    int lightness = -1;
    // The dialog blocks inside choose_file. A timer 200 ms later works on the active modal widget
    // from within the dialog's event loop: it saves a picture, gathers texts and lightness, then
    // rejects the dialog so choose_file returns. ASSERT_NE here leaves only the lambda.
    QTimer::singleShot(200, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        dialog->resize(760, 460);
        save_picture(dialog, "file_dialog.png");
        texts = texts_of(dialog);
        lightness = mean_lightness(dialog);
        static_cast<QDialog*>(dialog)->reject();
    });
    const QString chosen = desktop.choose_file(window.get(), QStringLiteral("Vybrat PDF soubor"),
                                               QStringLiteral("PDF soubory (*.pdf);;Vsechny soubory (*.*)"));
    // A rejected dialog gives an empty path.
    EXPECT_EQ(chosen, QString());
    EXPECT_LT(lightness, 80);
    EXPECT_TRUE(texts.contains(QStringLiteral("Hledat v:"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Název &souboru:"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Zrušit"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Cancel")));
}

TEST_F(Theme, WarningBoxIsDarkAndCzech) {
    const auto window = open_window(LUMIVEX_EXE);
    window->show();
    const WindowServices desktop = WindowServices::desktop();
    QStringList texts;
    int lightness = -1;
    // The same timer approach for the warning box, which blocks inside show_warning.
    QTimer::singleShot(200, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        save_picture(box, "warning_box.png");
        texts = texts_of(box);
        lightness = mean_lightness(box);
        static_cast<QDialog*>(box)->reject();
    });
    desktop.show_warning(window.get(), QStringLiteral("Zadny soubor"),
                         QStringLiteral("Nejprve vyber PDF soubor, ktery chces zkontrolovat."));
    EXPECT_LT(lightness, 80);
    EXPECT_TRUE(texts.contains(QStringLiteral("Nejprve vyber PDF soubor, ktery chces zkontrolovat.")));
    // Either "&OK" or "OK" is accepted, with or without the mnemonic marker.
    EXPECT_TRUE(texts.contains(QStringLiteral("&OK")) || texts.contains(QStringLiteral("OK")))
        << texts.join(QLatin1Char('|')).toStdString();
}

}  // namespace
}  // namespace lumivex::gui

int main(int argc, char** argv) { lumivex::gui::test::run_all_tests(argc, argv); }
