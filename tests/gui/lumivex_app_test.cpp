// The main window as it opens: texts, state, layout, decorations.

#include "trevalo_gui/lumivex_app.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QProcess>
#include <functional>
#include <map>
#include <optional>

#include "gui_test_support.h"
#include "trevalo_gui/resources.h"

namespace lumivex::gui {
namespace {

// Serves the two banner paths on 127.0.0.1, one request per connection.
class PromoServer {
public:
    // Listens on a port the system picks (0 asks for any free one). One newConnection signal can
    // stand for several waiting connections, so the loop takes them all. Each socket gets a
    // readyRead handler, which may run several times before a whole request head has arrived.
    explicit PromoServer(std::map<QByteArray, QByteArray> bodies) : bodies_(std::move(bodies)) {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                // The socket is the context object, so the handler is disconnected when the socket
                // is destroyed.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
            }
        });
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

    /// Called with the path of every request.
    std::function<void(const QByteArray&)> on_request;

private:
    // Buffers bytes per socket until the blank line that ends the HTTP head. It then takes the
    // second space-separated token as the path, so "GET /files/promo.png HTTP/1.1" gives
    // "/files/promo.png". A known path gets 200 with its body; any other gets 404 with "not here".
    // Both replies carry an exact Content-Length and Connection: close.
    void answer(QTcpSocket* socket) {
        // operator[] creates an empty buffer the first time a socket sends data.
        QByteArray& request = requests_[socket];
        request += socket->readAll();
        // An incomplete head returns early; the bytes read so far stay buffered for the next
        // readyRead.
        if (!request.contains("\r\n\r\n")) return;
        // A head without a space gives an empty path, which matches no body and so gets a 404.
        const QByteArray path = request.split(' ').value(1);
        // The hook sees every path, unknown ones included, before the reply is written.
        if (on_request) on_request(path);
        const auto found = bodies_.find(path);
        const QByteArray body = found != bodies_.end() ? found->second : QByteArray("not here");
        socket->write((found != bodies_.end() ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                      ("Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n") +
                      body);
        // Closing after the single reply keeps each connection to one request; disconnectFromHost
        // first sends any bytes still waiting to be written.
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    std::map<QByteArray, QByteArray> bodies_;
    std::map<QTcpSocket*, QByteArray> requests_;
};

// Encodes a solid width x height picture as PNG bytes in memory, for the server to hand out as the
// banner image.
QByteArray png(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// Each test gets a fresh window built with recording services. URLs the window opens are collected
// in recorder->opened, and recorder->next_choice supplies file choices.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        test::app();
        recorder = std::make_shared<test::Recorder>();
        window = std::make_unique<LumivexApp>(test::options_for(recorder));
    }

    // Finds a child widget by object name at any depth under the window. A missing one records a
    // non-fatal failure naming it and returns null, so callers still ASSERT before they use it.
    template <typename T>
    T* child(const char* name) const {
        T* found = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    std::shared_ptr<test::Recorder> recorder;
    std::unique_ptr<LumivexApp> window;
};

// The state right after construction: texts, enabled buttons, the greeting, no file or banner yet,
// the worker limits and the promo URLs.
TEST_F(MainWindow, OpensIdleWithTheGreeting) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Korvanta Lumivex v. 1.2"));
    EXPECT_EQ(window->minimumSize(), QSize(900, 550));
    EXPECT_EQ(window->status_label->text(), QStringLiteral("Stav: Pripraveno"));
    EXPECT_EQ(window->selected_label->text(), QStringLiteral("Zadny soubor nevybran"));
    EXPECT_EQ(window->path_label->text(), QStringLiteral("Vybrany soubor: \u2014"));
    EXPECT_EQ(window->btn_select->text(), QStringLiteral("Vybrat PDF\u2026"));
    EXPECT_EQ(window->btn_run->text(), QStringLiteral("Zahajit kontrolu"));
    EXPECT_EQ(window->btn_clear->text(), QStringLiteral("Vycistit vystup"));
    // All three buttons start enabled, Run included, even though no file has been chosen.
    for (QPushButton* button : {window->btn_select, window->btn_run, window->btn_clear})
        EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();

    EXPECT_EQ(window->output->document()->toPlainText(),
              QStringLiteral("Lumivex \u2013 pripraven.\nVyber PDF soubor a klikni na \u201eZahajit kontrolu\u201c.\n\n"));
    // The greeting uses the console's default style: its first line carries no tag.
    EXPECT_EQ(test::tag_of_line(window->output, QStringLiteral("Lumivex \u2013 pripraven.")), ConsoleTag::none);

    EXPECT_FALSE(window->selected_file.has_value());
    EXPECT_FALSE(window->banner_image.has_value());
    EXPECT_FALSE(window->banner_link.has_value());
    // The limits the window gives its worker by default: a 10 second timeout and 512 MB of memory.
    EXPECT_EQ(window->worker_timeout_seconds, 10);
    EXPECT_EQ(window->worker_memory_limit_mb, 512);
    EXPECT_EQ(window->PROMO_IMAGE_URL, QUrl(QStringLiteral("http://127.0.0.1:1/files/promo.png")));
    EXPECT_EQ(window->PROMO_LINK_URL, QUrl(QStringLiteral("http://127.0.0.1:1/files/linkPromo.txt")));
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedVariable {
public:
    // Records whether the variable was set, and its old value, before changing it. An empty
    // optional unsets the variable; an empty QByteArray sets it to an empty value.
    ScopedVariable(const char* name, const std::optional<QByteArray>& value)
        : name_(name), old_(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt) {
        if (value) qputenv(name, *value);
        else qunsetenv(name);
    }
    // Restores the earlier state exactly: the old value if there was one, otherwise no variable at
    // all.
    ~ScopedVariable() {
        if (old_) qputenv(name_, *old_);
        else qunsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass a constant.
    const char* name_;
    std::optional<QByteArray> old_;
};

TEST_F(MainWindow, ProgramDefaultsPointAtThePromotionalServer) {
    // Two rounds: variable absent, then variable set to empty. Both must leave the built-in promo
    // base.
    for (const std::optional<QByteArray>& unset : {std::optional<QByteArray>(), std::optional<QByteArray>("")}) {
        const ScopedVariable variable(PROMO_URL_VARIABLE, unset);
        // The options are built inside the scope, so they see the variable as it is for that
        // round.
        WindowOptions options;
        EXPECT_EQ(options.promo_base_url, QStringLiteral("https://promo.lumivex.example"));
        EXPECT_TRUE(options.worker_executable.empty());
    }
}

// Only the services come from the test helper. The promo base is left as WindowOptions derives it,
// so both URLs are the environment's base with their /files/ paths added.
TEST_F(MainWindow, PromotionalServerCanComeFromTheEnvironment) {
    const ScopedVariable variable(PROMO_URL_VARIABLE, QByteArray("http://127.0.0.1:8081"));
    // The recording services, everything else as the program has it.
    WindowOptions options;
    options.services = test::options_for(recorder).services;
    LumivexApp configured(std::move(options));
    EXPECT_EQ(configured.PROMO_IMAGE_URL, QUrl(QStringLiteral("http://127.0.0.1:8081/files/promo.png")));
    EXPECT_EQ(configured.PROMO_LINK_URL, QUrl(QStringLiteral("http://127.0.0.1:8081/files/linkPromo.txt")));
}

TEST_F(MainWindow, TestsAskOnlyThisMachineForTheBanner) {
    // Set for every test by CTest, so that windows opened by the tests (the
    // real program's included) never look up the real server.
    const QUrl url(qEnvironmentVariable(PROMO_URL_VARIABLE));
    // The message shows the whole URL when the host differs; an unset variable gives an empty
    // host.
    EXPECT_EQ(url.host(), QStringLiteral("127.0.0.1")) << url.toString().toStdString();
}

// Starts the built program as its own process, with the variable pointing at a local PromoServer.
// The test passes once two requests of any path arrive within 20 seconds. The process is then
// killed and reaped so it does not outlive the test.
TEST_F(MainWindow, TheProgramFetchesTheBannerFromTheConfiguredServer) {
    // The real program in window mode, pointed at a server of this test.
    PromoServer server({{"/files/promo.png", png(200, 50)}, {"/files/linkPromo.txt", "https://example.org/\n"}});
    int requests = 0;
    // Counts every request, known path or not; the wait below reads the count.
    server.on_request = [&](const QByteArray&) { ++requests; };
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(PROMO_URL_VARIABLE), server.base());
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(LUMIVEX_EXE), {});
    EXPECT_TRUE(test::wait_until([&] { return requests >= 2; }, 20000)) << "requests: " << requests;
    program.kill();
    program.waitForFinished();
}

TEST_F(MainWindow, ConsoleIsReadOnlyButSelectable) {
    QPlainTextEdit* console = window->output;
    EXPECT_TRUE(console->isReadOnly());
    EXPECT_TRUE(console->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(console->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    EXPECT_FALSE(console->textInteractionFlags() & Qt::TextEditable);
    // Long lines wrap at the widget's width instead of scrolling sideways.
    EXPECT_EQ(console->lineWrapMode(), QPlainTextEdit::WidgetWidth);
}

// Text added through either append path is stored as plain characters. HTML tags, entities and
// ANSI escape bytes come back from toPlainText unchanged, so none of them is read as markup or
// colour.
TEST_F(MainWindow, ConsoleShowsMarkupAndEscapesAsTheirCharacters) {
    // Clearing first drops the greeting, so the document holds only the two added lines.
    window->clear_output();
    const QString text = QStringLiteral("<b>x</b> &amp; \x1b[31mred\x1b[0m\n");
    window->_append_line(text);
    window->_append_analysis_output(QStringLiteral("[!] <i>y</i>\n"));
    EXPECT_EQ(window->output->document()->toPlainText(), text + QStringLiteral("[!] <i>y</i>\n"));
}

// The ":/" prefix is a Qt resource path, so the pictures are built into the program. At
// construction the window loads a 32 x 32 icon and a 40 x 40 hero picture.
TEST_F(MainWindow, DataFilesComeFromTheProgramItself) {
    EXPECT_EQ(resource_path(QStringLiteral("icon.jpg")), QStringLiteral(":/icon.jpg"));
    EXPECT_EQ(ICON_PATH(), QStringLiteral(":/icon.jpg"));
    EXPECT_TRUE(QFileInfo::exists(resource_path(QStringLiteral("icon.ico"))));
    ASSERT_TRUE(window->_has_icon_image());
    EXPECT_EQ(window->icon_image->size(), QSize(32, 32));
    ASSERT_TRUE(window->hero_image.has_value());
    EXPECT_EQ(window->hero_image->size(), QSize(40, 40));
    EXPECT_FALSE(window->windowIcon().isNull());
    auto* hero = child<QLabel>("hero_label");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->pixmap().size(), QSize(40, 40));
}

TEST_F(MainWindow, OnlyTheConsoleGrowsWithTheWindow) {
    window->show();
    window->resize(900, 550);
    // This first wait is not asserted. The checks below compare heights before and after the
    // resize, apart from the banner's fixed 100.
    test::wait_until([&] { return window->size() == QSize(900, 550); }, 2000);
    auto* top_row = child<QFrame>("top_row");
    auto* footer = child<QFrame>("footer");
    auto* banner = child<QFrame>("banner_frame");
    auto* console_frame = child<QFrame>("console_frame");
    ASSERT_TRUE(top_row && footer && banner && console_frame);
    EXPECT_EQ(banner->height(), 100);
    // No banner has been applied yet, so the strip's label has no pixmap.
    EXPECT_EQ(window->banner_label->pixmap().isNull(), true);

    const int rows = top_row->height(), feet = footer->height(), console = console_frame->height();
    // The header is taken to be the status label's grandparent widget.
    const int header = window->status_label->parentWidget()->parentWidget()->height();
    window->resize(1400, 950);
    ASSERT_TRUE(test::wait_until([&] { return window->size() == QSize(1400, 950); }, 2000));
    // Events are processed once more so the layouts settle after the window reports its new size.
    QApplication::processEvents();
    EXPECT_EQ(top_row->height(), rows);
    EXPECT_EQ(footer->height(), feet);
    EXPECT_EQ(banner->height(), 100);
    EXPECT_EQ(window->status_label->parentWidget()->parentWidget()->height(), header);
    // Growing from 550 to 950 adds 400 pixels. The rows, header, footer and banner keep their
    // heights, so the console frame takes all 400.
    EXPECT_EQ(console_frame->height(), console + 400);

    // The status keeps to the header's right edge (margin 16), "Vycistit
    // vystup" to the row's right end (main area margin 12).
    const QPoint status_right = window->status_label->mapTo(window.get(), window->status_label->rect().topRight());
    // A rect's topRight is one pixel inside its right edge, hence the -1: width 1400 less margin
    // 16 puts the last status pixel at x 1383.
    EXPECT_EQ(status_right.x(), 1400 - 16 - 1);
    const QPoint clear_right = window->btn_clear->mapTo(window.get(), window->btn_clear->rect().topRight());
    // The same with the main area's margin of 12: the button's last pixel is at x 1387.
    EXPECT_EQ(clear_right.x(), 1400 - 12 - 1);
}

TEST_F(MainWindow, CannotBeMadeSmallerThanTheMinimum) {
    window->show();
    // A request for 400 x 300 is held to the 900 x 550 minimum.
    window->resize(400, 300);
    QApplication::processEvents();
    EXPECT_GE(window->width(), 900);
    EXPECT_GE(window->height(), 550);
}

TEST_F(MainWindow, FooterLinkOpensTheMakersSite) {
    auto* link = child<QLabel>("web_link");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    // invokeMethod by name only works if pressed is a signal or slot known to the meta-object
    // system.
    QMetaObject::invokeMethod(link, "pressed");
    ASSERT_EQ(recorder->opened.size(), 1u);
    EXPECT_EQ(recorder->opened[0], QUrl(QStringLiteral("https://www.korvanta.example")));
}

// Pressing the banner opens nothing, both before any picture and after a picture arrives without a
// link. apply_banner shows a 300 x 100 picture at its own size.
TEST_F(MainWindow, BannerStripShowsWhatArrivesAndIgnoresClicksBefore) {
    EXPECT_EQ(window->banner_label->cursor().shape(), Qt::PointingHandCursor);
    QMetaObject::invokeMethod(window->banner_label, "pressed");
    EXPECT_TRUE(recorder->opened.empty());

    QImage picture(300, 100, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    window->apply_banner(picture, std::nullopt);
    ASSERT_TRUE(window->banner_image.has_value());
    EXPECT_EQ(window->banner_label->pixmap().size(), QSize(300, 100));
    EXPECT_FALSE(window->banner_link.has_value());
    QMetaObject::invokeMethod(window->banner_label, "pressed");
    EXPECT_TRUE(recorder->opened.empty());
}

// The whole fetch: a window whose promo base is the local server downloads both paths. The 200 x
// 50 PNG is shown at 400 x 100, scaled to a height of 100 with its ratio kept. The spaces and
// newline around the link text are trimmed.
TEST_F(MainWindow, BannerArrivesFromTheServerAndOpensItsLink) {
    PromoServer server({{"/files/promo.png", png(200, 50)}, {"/files/linkPromo.txt", " https://example.org/akce\n"}});
    WindowOptions options = test::options_for(recorder);
    options.promo_base_url = server.base();
    LumivexApp promoted(options);
    ASSERT_TRUE(test::wait_until([&] { return promoted.banner_image.has_value(); }, 15000));
    EXPECT_EQ(promoted.banner_label->pixmap().size(), QSize(400, 100));
    EXPECT_EQ(promoted.banner_link, QStringLiteral("https://example.org/akce"));
    QMetaObject::invokeMethod(promoted.banner_label, "pressed");
    ASSERT_EQ(recorder->opened.size(), 1u);
    EXPECT_EQ(recorder->opened[0], QUrl(QStringLiteral("https://example.org/akce")));
}

TEST_F(MainWindow, BannerLinkOfAnotherSchemeIsNeverOpened) {
    QImage picture(120, 100, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // Each candidate link is applied and then pressed. A file URL, a javascript URL, a bare host
    // without a scheme and an empty string must all open nothing.
    for (const QString& link : {QStringLiteral("file:///etc/passwd"), QStringLiteral("javascript:alert(1)"),
                               QStringLiteral("www.example.org"), QString()}) {
        SCOPED_TRACE(link.toStdString());
        window->apply_banner(picture, link);
        QMetaObject::invokeMethod(window->banner_label, "pressed");
    }
    EXPECT_TRUE(recorder->opened.empty());
}

}  // namespace
}  // namespace lumivex::gui

int main(int argc, char** argv) { lumivex::gui::test::run_all_tests(argc, argv); }
