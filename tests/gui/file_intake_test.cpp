// Files that reach the window without its dialog: the command line and a
// dropped file. Either is chosen as the dialog chooses; no check starts.

#include "trevalo_gui/file_intake.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <filesystem>

#include "gui_test_support.h"
#include "support/pdf_writer.h"
#include "trevalo_gui/lumivex_app.h"

namespace lumivex::gui {
namespace {

// The console text a freshly built window is expected to hold; every console expectation below
// starts with it, so any change to the window's opening text must be made here too.
const QString GREETING =
    QStringLiteral("Lumivex \u2013 pripraven.\nVyber PDF soubor a klikni na \u201eZahajit kontrolu\u201c.\n\n");

// Returns a new QMimeData that the caller owns. Each test wraps it in a unique_ptr because the
// drag and drop events only take a pointer to it.
QMimeData* urls_data(const QList<QUrl>& urls) {
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

class FileIntake : public ::testing::Test {
protected:
    void SetUp() override {
        test::app();
        recorder = std::make_shared<test::Recorder>();
        // The worker sleeps 3 seconds and succeeds, so a check that was started is still running
        // when it is read synchronously, and it ends well within wait_until's default 30000 ms.
        const std::string worker = dir.write("worker.sh", "#!/bin/sh\nsleep 3\nexit 0\n").string();
        // Without execute permission the script could not be run as the worker.
        std::filesystem::permissions(worker, std::filesystem::perms::owner_all);
        window = std::make_unique<LumivexApp>(test::options_for(recorder, worker));
        // The name has a non-ASCII letter, so every comparison also checks that such a path
        // survives the trips between std::string, QString and the labels.
        pdf = QString::fromStdString(dir.write("zpr\u00e1va.pdf", build_pdf()).string());
    }

    static std::string build_pdf() {
        lumivex::test::PdfWriter writer;
        return lumivex::test::build_document(writer, {{"BT /F1 12 Tf 72 700 Td (Dobry den) Tj ET"}});
    }

    // The whole output as plain text, with block ends as '\n'; expectations compare it exactly, so
    // one extra line fails them.
    QString console() const { return window->output->document()->toPlainText(); }

    // Nothing but the greeting and `lines`; no file chosen, labels and
    // status as at start, no dialog or warning box.
    void expect_only_lines(const QString& lines) const {
        EXPECT_EQ(console(), GREETING + lines);
        EXPECT_FALSE(window->selected_file.has_value());
        EXPECT_EQ(window->selected_label->text(), QStringLiteral("Zadny soubor nevybran"));
        EXPECT_EQ(window->path_label->text(), QStringLiteral("Vybrany soubor: \u2014"));
        EXPECT_EQ(window->status_label->text(), QStringLiteral("Stav: Pripraveno"));
        // No recorded dialog means the command line or the drop never fell back to the file
        // dialog.
        EXPECT_TRUE(recorder->dialogs.empty());
        EXPECT_TRUE(recorder->warnings.empty());
    }

    // The selected label shows only the file name while the path label shows the whole path;
    // GREETING ends in "\n\n", so the console gains one empty line and then "Vybrany soubor:
    // <path>".
    void expect_chosen(const QString& path) const {
        EXPECT_EQ(window->selected_file, path);
        EXPECT_EQ(window->selected_label->text(), QStringLiteral("Vybrany soubor: ") + QFileInfo(path).fileName());
        EXPECT_EQ(window->path_label->text(), QStringLiteral("Vybrany soubor: ") + path);
        EXPECT_EQ(console(), GREETING + QStringLiteral("\nVybrany soubor: ") + path + QLatin1Char('\n'));
        // Chosen only: the check waits for the user.
        EXPECT_EQ(window->status_label->text(), QStringLiteral("Stav: Pripraveno"));
        // An enabled run button is one more sign that no check started.
        EXPECT_TRUE(window->btn_run->isEnabled());
        EXPECT_TRUE(recorder->dialogs.empty());
    }

    // Sends a drag of `data` into the console, which refuses drops of its
    // own, so the event goes up to the window; true when it was accepted.
    bool drag_enter(const QMimeData* data) {
        // The viewport, not the editor, is the widget of a scroll area that receives drag events.
        QWidget* target = window->output->viewport();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        return enter.isAccepted();
    }

    // A whole drag and drop: the drag comes in over the console, the drop
    // goes to the widget that took the drag; true when the drop was taken.
    bool drop(const QMimeData* data) {
        // The enter's result is ignored so that refused drags still get a drop, which lets the
        // tests check that the window refuses the drop as well.
        drag_enter(data);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        // The drop goes straight to the window, the widget that the enter climbed up to.
        QApplication::sendEvent(window.get(), &event);
        return event.isAccepted();
    }

    // Declared first so that it is destroyed last: the window goes before the folder holding its
    // worker script and the PDF.
    lumivex::test::TempDir dir;
    std::shared_ptr<test::Recorder> recorder;
    std::unique_ptr<LumivexApp> window;
    QString pdf;
};

TEST_F(FileIntake, FileOnTheCommandLineIsChosenAndTheCheckWaitsForTheButton) {
    choose_from_arguments(*window, {pdf});
    expect_chosen(pdf);
    // The condition never holds, so this just processes events for 300 ms, giving any queued start
    // time to happen before the status is read again.
    test::wait_until([] { return false; }, 300);
    EXPECT_EQ(window->status_label->text(), QStringLiteral("Stav: Pripraveno"));

    // The worker's 3-second sleep keeps the check running while the status is read right after the
    // click.
    window->btn_run->click();
    EXPECT_EQ(window->status_label->text(), QStringLiteral("Stav: Probiha analyza\u2026"));
}

TEST_F(FileIntake, RelativePathIsChosenAsAnAbsolutePath) {
    const QString previous = QDir::currentPath();
    // The bare file name given next then resolves inside the temporary folder.
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir.path().string())));
    choose_from_arguments(*window, {QStringLiteral("zpr\u00e1va.pdf")});
    // Restored before the expectations, so later tests run from the original folder;
    // expect_chosen(pdf) then requires the absolute path dir.write produced.
    QDir::setCurrent(previous);
    expect_chosen(pdf);
}

TEST_F(FileIntake, NoArgumentChangesNothing) {
    choose_from_arguments(*window, {});
    expect_only_lines({});
}

TEST_F(FileIntake, PathThatDoesNotExistGivesOneLineAndNothingElse) {
    // The path is built but never written, so it does not exist.
    const QString missing = QString::fromStdString((dir.path() / "chyb\u00ed.pdf").string());
    choose_from_arguments(*window, {missing});
    expect_only_lines(QStringLiteral("\nSoubor \u201e") + missing +
                      QStringLiteral("\u201c neexistuje, nic nebylo vybr\u00e1no.\n"));
}

TEST_F(FileIntake, FolderGivesOneLineAndNothingElse) {
    const QString folder = QString::fromStdString(dir.path().string());
    choose_from_arguments(*window, {folder});
    expect_only_lines(QStringLiteral("\n\u201e") + folder +
                      QStringLiteral("\u201c je slo\u017eka, ne soubor; nic nebylo vybr\u00e1no.\n"));
}

TEST_F(FileIntake, FurtherArgumentsAreNamedAndLeftUnused) {
    // Only the first argument is chosen; the rest are listed comma-separated on one line after the
    // chosen line, e.g. "b.pdf, c.pdf".
    choose_from_arguments(*window, {pdf, QStringLiteral("b.pdf"), QStringLiteral("c.pdf")});
    EXPECT_EQ(window->selected_file, pdf);
    EXPECT_EQ(console(), GREETING + QStringLiteral("\nVybrany soubor: ") + pdf +
                             QStringLiteral("\nKontroluje se jeden soubor najednou; dal\u0161\u00ed argumenty jsou "
                                            "vynech\u00e1ny: b.pdf, c.pdf\n"));
}

TEST_F(FileIntake, DroppedFileIsChosen) {
    const std::unique_ptr<QMimeData> data(urls_data({QUrl::fromLocalFile(pdf)}));
    // The window itself must accept drops, since the console passes them up.
    EXPECT_TRUE(window->acceptDrops());
    EXPECT_TRUE(drag_enter(data.get()));
    EXPECT_TRUE(drop(data.get()));
    expect_chosen(pdf);

    // A second drop replaces the choice, as the dialog does.
    const QString other = QString::fromStdString(dir.write("druhy.pdf", build_pdf()).string());
    const std::unique_ptr<QMimeData> second(urls_data({QUrl::fromLocalFile(other)}));
    EXPECT_TRUE(drop(second.get()));
    EXPECT_EQ(window->selected_file, other);
}

TEST_F(FileIntake, DragsWithoutExactlyOneLocalFileAreRefused) {
    const QString other = QString::fromStdString(dir.write("druhy.pdf", build_pdf()).string());
    struct Case {
        const char* what;
        QMimeData* data;
    };
    // Text holding the path but no URL, which must be refused just like a missing URL.
    auto* text = new QMimeData;
    text->setText(pdf);
    const Case cases[] = {
        {"plain text", text},
        {"no URL", urls_data({})},
        {"two files", urls_data({QUrl::fromLocalFile(pdf), QUrl::fromLocalFile(other)})},
        {"a web address", urls_data({QUrl(QStringLiteral("https://example.org/a.pdf"))})},
        {"a folder", urls_data({QUrl::fromLocalFile(QString::fromStdString(dir.path().string()))})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case's data is owned here, so it is freed once its case is done.
        const std::unique_ptr<QMimeData> data(c.data);
        // dragged_file is expected to give no path for every case, matching the refused enter and
        // drop.
        EXPECT_FALSE(dragged_file(data.get()).has_value());
        EXPECT_FALSE(drag_enter(data.get()));
        EXPECT_FALSE(drop(data.get()));
    }
    // After all the refusals, the window is unchanged from its start.
    expect_only_lines({});
}

TEST_F(FileIntake, DroppedFileThatIsGoneGivesTheLine) {
    const QString gone = QString::fromStdString((dir.path() / "smazany.pdf").string());
    const std::unique_ptr<QMimeData> data(urls_data({QUrl::fromLocalFile(gone)}));
    // The drop itself is expected to be accepted; only then is the missing file reported, with the
    // same line the command line gives.
    EXPECT_TRUE(drop(data.get()));
    expect_only_lines(QStringLiteral("\nSoubor \u201e") + gone +
                      QStringLiteral("\u201c neexistuje, nic nebylo vybr\u00e1no.\n"));
}

TEST_F(FileIntake, DropsAreRefusedWhileACheckRuns) {
    choose_from_arguments(*window, {pdf});
    // Started directly; the disabled select button is what shows the check is running.
    window->start_analysis();
    ASSERT_FALSE(window->btn_select->isEnabled());
    const QString other = QString::fromStdString(dir.write("druhy.pdf", build_pdf()).string());
    const std::unique_ptr<QMimeData> data(urls_data({QUrl::fromLocalFile(other)}));
    EXPECT_FALSE(drag_enter(data.get()));
    EXPECT_FALSE(drop(data.get()));
    EXPECT_EQ(window->selected_file, pdf);

    // Waits for the 3-second worker to end, which re-enables selection; the same data must then be
    // accepted.
    ASSERT_TRUE(test::wait_until([&] { return window->btn_select->isEnabled(); }));
    EXPECT_TRUE(drag_enter(data.get()));
    EXPECT_TRUE(drop(data.get()));
    EXPECT_EQ(window->selected_file, other);
}

TEST_F(FileIntake, WindowWithAFileFromTheCommandLineAsTheUserSeesIt) {
    choose_from_arguments(*window, {pdf});
    window->show();
    // Resizing to the size hint and flushing layout requests lets the grab paint the settled
    // layout.
    window->resize(window->sizeHint());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    // A picture in the build folder, for a look by eye.
    const QDir build_dir(QFileInfo(QStringLiteral(LUMIVEX_EXE)).dir().filePath(QStringLiteral("..")));
    const QString path = QDir::cleanPath(build_dir.filePath(QStringLiteral("window_file_from_command_line.png")));
    EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
    EXPECT_TRUE(window->selected_label->isVisible());
    EXPECT_EQ(window->selected_label->text(), QStringLiteral("Vybrany soubor: zpr\u00e1va.pdf"));
}

}  // namespace
}  // namespace lumivex::gui

// run_all_tests does not return; it ends the process with the test status.
int main(int argc, char** argv) { lumivex::gui::test::run_all_tests(argc, argv); }
