// The promotional banner against a small HTTP server on 127.0.0.1 that the
// test runs on the main thread, under a QApplication, while the fetch runs on
// a plain std::thread, as it does in the window.

#include "trevalo_gui/banner.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace lumivex::gui {
namespace {

using namespace Qt::Literals::StringLiterals;

// The picture and the link live on separate paths of one server; tests register answers on these
// two paths and the fetch gets a URL built for each.
const QByteArray PICTURE_PATH = "/files/promo.png";
const QByteArray LINK_PATH = "/files/linkPromo.txt";

// Creates a single QApplication for the whole process on first call; later calls find the
// function-local static already built. argc and argv are static because QApplication keeps
// references to them for its whole life.
void ensure_application() {
    static int argc = 1;
    static char name[] = "banner_test";
    static char* argv[] = {name, nullptr};
    // Falls back to the offscreen platform so the tests run without a display, but keeps a
    // platform the environment already chose.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
}

/// What the server answers on one path.
struct Answer {
    // Any status is sent as given, so error, redirect and empty-body codes can be produced on any
    // path.
    int status = 200;
    QByteArray body = {};
    QList<QByteArray> headers = {};  // extra header lines, e.g. "Location: /x"
    // With false, the client can only find the end of the body when the server closes the
    // connection, which tests limits that no declared length reveals.
    bool declare_length = true;      // send Content-Length (else the end is the close)
    // The request is still recorded in seen_, but the socket stays open with no reply, so the
    // client waits until its own timeout.
    bool never_answer = false;       // read the request, then stay silent
};

/// A request as the server saw it.
struct Seen {
    QByteArray method;
    QByteArray path;
    // Only the names are kept, lowered in answer(), so a test can check which headers were sent
    // without matching case or values.
    QList<QByteArray> header_names;  // lower case
};

/// One-shot HTTP/1.1 server: one request per connection, then it closes.
/// Unknown paths get 404. Stops with the object.
class TestServer {
public:
    TestServer() {
        // Port 0 lets the system pick a free port; url() reads the chosen one back through
        // serverPort().
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        // Drains every pending connection on each signal, since one signal can stand for several
        // connections.
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) accept(socket);
        });
    }

    // A later call for the same path replaces the earlier answer, which lets one test reuse its
    // server across cases.
    void on(const QByteArray& path, Answer answer) { answers_[path] = std::move(answer); }

    QUrl url(const QByteArray& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()) +
                    QString::fromLatin1(path));
    }

    const std::vector<Seen>& seen() const { return seen_; }

private:
    void accept(QTcpSocket* socket) {  // the socket is a child of server_
        // The buffer is shared with the lambda so the bytes collected so far outlive this call and
        // build up across readyRead signals.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            // Once the blank line ending the headers has arrived the request counts as answered;
            // later data, such as a body, is ignored and answer() never runs twice.
            if (buffer->contains("\r\n\r\n")) return;  // already answered
            *buffer += socket->readAll();
            if (buffer->contains("\r\n\r\n")) answer(socket, *buffer);
        });
    }

    void answer(QTcpSocket* socket, const QByteArray& request) {
        // Only the request line and headers before the blank line are parsed; splitting on LF
        // leaves a CR at each line end, which trimmed() then removes.
        const QList<QByteArray> lines = request.left(request.indexOf("\r\n\r\n")).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        // value() returns an empty array for a missing part, so a malformed request line gives an
        // empty method or path rather than an out-of-range access.
        Seen seen{first.value(0), first.value(1), {}};
        for (qsizetype i = 1; i < lines.size(); ++i) {
            seen.header_names.append(lines[i].left(lines[i].indexOf(':')).trimmed().toLower());
        }
        seen_.push_back(seen);

        const auto found = answers_.find(seen.path);
        // Paths without a registered answer get a 404 with a short body, so a redirect to an
        // unregistered path fails like a missing file.
        const Answer answer = found != answers_.end() ? found->second : Answer{404, "not here"};
        if (answer.never_answer) return;

        // The reason phrase is a fixed placeholder; only the numeric status is meant to matter to
        // the client.
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n";
        if (answer.declare_length) {
            head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        }
        for (const QByteArray& line : answer.headers) head += line + "\r\n";
        // Every reply closes the connection, so each request needs a new one and an undeclared
        // body ends at the close.
        head += "Connection: close\r\n\r\n";
        socket->write(head + answer.body);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    std::map<QByteArray, Answer> answers_;
    std::vector<Seen> seen_;
};

/// Runs fetch_promo_banner on a std::thread while the main thread's event
/// loop keeps serving.
std::optional<PromoBanner> fetch_from_thread(const QUrl& image_url, const QUrl& link_url) {
    std::optional<PromoBanner> result;
    QEventLoop loop;
    // The fetch runs on a plain thread while this thread serves the test server, which lives here
    // and answers only while an event loop runs.
    std::thread thread([&] {
        result = fetch_promo_banner(image_url, link_url);
        // The quit call is queued to the loop's thread; if the fetch finishes before exec()
        // starts, the queued call still waits and ends the loop once it runs.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The thread writes result before queueing the quit and is joined before result is read, so
    // the read sees the finished value.
    thread.join();
    return result;
}

QByteArray encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

// Fills with one known colour so a test can check that the scaled picture kept the content and not
// only the size.
QByteArray png(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    return encode(image, "PNG");
}

/// A port on which nothing listens.
quint16 closed_port() {
    // The probe frees its port when it goes out of scope at return, so the port number points to a
    // place where nothing listens.
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    return probe.serverPort();
}

class BannerTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ensure_application(); }

    // Both URLs come from the fixture's server, which gtest builds anew for each test, so recorded
    // requests never carry over between tests.
    std::optional<PromoBanner> fetch() {
        return fetch_from_thread(server.url(PICTURE_PATH), server.url(LINK_PATH));
    }

    /// Serves a valid picture and the given link body.
    std::optional<PromoBanner> fetch_with_link(const QByteArray& link_body) {
        server.on(PICTURE_PATH, {.body = png(50, 10)});
        server.on(LINK_PATH, {.body = link_body});
        return fetch();
    }

    TestServer server;
};

TEST_F(BannerTest, ScalesThePictureToTheStripHeight) {
    // The expected widths only hold for a strip height of 100; for example 728x90 gives 728 * 100
    // / 90 = 808.9, cut down to 808, and 600x150 gives exactly 400.
    struct Case { int w, h, expected_w; };
    const Case cases[] = {
        {145, 29, 499},  // 100 / 29 first: 145 * ratio falls just below 500
        {728, 90, 808},
        {600, 150, 400},
        {3, 300, 1},
        {1, 50, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        // The same server is reused for each case; on() replaces the previous answers.
        server.on(PICTURE_PATH, {.body = png(c.w, c.h)});
        server.on(LINK_PATH, {.body = "https://promo.example/"});
        const std::optional<PromoBanner> banner = fetch();
        ASSERT_TRUE(banner.has_value());
        EXPECT_EQ(banner->image.size(), QSize(c.expected_w, BANNER_HEIGHT));
        EXPECT_EQ(banner->image.pixelColor(0, 0), QColor(30, 120, 200));
    }
}

TEST_F(BannerTest, LeavesAPictureOfTheStripHeightUnscaled) {
    // Every pixel differs by column and row, so any resampling or shift, even at the strip height,
    // would break the equality below.
    QImage picture(2345, BANNER_HEIGHT, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgba(x % 256, y, 7, 255));
    }
    server.on(PICTURE_PATH, {.body = encode(picture, "PNG")});
    server.on(LINK_PATH, {.body = "https://promo.example/"});
    const std::optional<PromoBanner> banner = fetch();
    ASSERT_TRUE(banner.has_value());
    // Converting back to the format of the source picture makes the comparison depend on pixel
    // values alone.
    EXPECT_EQ(banner->image.convertToFormat(QImage::Format_ARGB32), picture);
}

TEST_F(BannerTest, RecognisesThePictureFormatFromItsContent) {
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::white);
    server.on(PICTURE_PATH, {.body = encode(picture, "JPEG")});  // under a .png name
    server.on(LINK_PATH, {.body = "https://promo.example/"});
    const std::optional<PromoBanner> banner = fetch();
    ASSERT_TRUE(banner.has_value());
    // 40x20 scaled to height 100 is 200 wide, so JPEG bytes under a .png path must have been
    // decoded by content.
    EXPECT_EQ(banner->image.size(), QSize(200, 100));
}

TEST_F(BannerTest, AsksForThePictureFirstWithPlainGetRequests) {
    ASSERT_TRUE(fetch_with_link("https://promo.example/").has_value());
    // Exactly two requests in this order show the picture is fetched before the link and that
    // neither is repeated.
    ASSERT_EQ(server.seen().size(), 2u);
    EXPECT_EQ(server.seen()[0].path, PICTURE_PATH);
    EXPECT_EQ(server.seen()[1].path, LINK_PATH);
    // Only the headers Qt itself sends; nothing of our own.
    const QList<QByteArray> qt_headers = {"host", "connection", "accept-encoding",
                                          "accept-language", "user-agent"};
    for (const Seen& seen : server.seen()) {
        SCOPED_TRACE(seen.path.toStdString());
        EXPECT_EQ(seen.method, "GET");
        for (const QByteArray& name : seen.header_names) {
            EXPECT_TRUE(qt_headers.contains(name)) << name.toStdString();
        }
    }
}

TEST_F(BannerTest, FollowsRedirects) {
    server.on(PICTURE_PATH, {.status = 302, .headers = {"Location: /elsewhere/promo.png"}});
    server.on("/elsewhere/promo.png", {.body = png(20, 10)});
    server.on(LINK_PATH, {.status = 301, .headers = {"Location: /elsewhere/link.txt"}});
    server.on("/elsewhere/link.txt", {.body = "https://promo.example/"});
    const std::optional<PromoBanner> banner = fetch();
    ASSERT_TRUE(banner.has_value());
    EXPECT_EQ(banner->image.size(), QSize(200, 100));
    EXPECT_EQ(banner->link, QStringLiteral("https://promo.example/"));
    // Four requests: each redirect is one request, and each target it points to is another.
    ASSERT_EQ(server.seen().size(), 4u);
}

TEST_F(BannerTest, AnyFailureGivesNoBanner) {
    const QByteArray picture = png(50, 10);
    const QByteArray link = "https://promo.example/";
    QByteArray too_big_picture = picture;
    // Pads the PNG to exactly one byte over 8 MiB, one byte past the largest body that
    // AcceptsBodiesUpToTheLimit accepts.
    too_big_picture.append(8 * 1024 * 1024 + 1 - picture.size(), '\0');
    // The link goes to a port with no listener, so the connection is refused while the picture is
    // still served normally.
    const QUrl refused = QUrl(QStringLiteral("http://127.0.0.1:%1/files/linkPromo.txt").arg(closed_port()));

    struct Case {
        const char* what;
        Answer picture;
        Answer link;
        std::optional<QUrl> link_url = std::nullopt;  // instead of the server's
    };
    const Case cases[] = {
        {"picture 404", {.status = 404, .body = picture}, {.body = link}},
        {"picture 500", {.status = 500, .body = picture}, {.body = link}},
        {"link 404", {.body = picture}, {.status = 404, .body = link}},
        {"link 503", {.body = picture}, {.status = 503, .body = link}},
        {"link refused", {.body = picture}, {.body = link}, refused},
        {"undecodable picture", {.body = "GIF89a but not really"}, {.body = link}},
        {"empty picture", {.status = 204}, {.body = link}},
        {"picture 49x4900 has width 0", {.body = png(49, 4900)}, {.body = link}},
        {"picture 1x101 has width 0", {.body = png(1, 101)}, {.body = link}},
        {"picture over 8 MiB, declared", {.body = too_big_picture}, {.body = link}},
        {"picture over 8 MiB, undeclared",
         {.body = too_big_picture, .declare_length = false}, {.body = link}},
        {"link over 64 KiB", {.body = picture}, {.body = link + QByteArray(64 * 1024, ' ')}},
        {"link over 64 KiB, undeclared", {.body = picture},
         {.body = link + QByteArray(64 * 1024, ' '), .declare_length = false}},
        {"redirect to another scheme", {.status = 302, .headers = {"Location: file:///etc/hostname"}},
         {.body = link}},
        {"redirect without target", {.status = 302}, {.body = link}},
        {"not modified", {.status = 304}, {.body = link}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own server so one case's recorded requests and answers cannot affect
        // the next.
        TestServer local;
        local.on(PICTURE_PATH, c.picture);
        local.on(LINK_PATH, c.link);
        EXPECT_FALSE(fetch_from_thread(local.url(PICTURE_PATH), c.link_url.value_or(local.url(LINK_PATH)))
                         .has_value());
    }
}

TEST_F(BannerTest, RefusesAddressesThatAreNotHttp) {
    // An empty QUrl and a file URL are both refused; seen() staying empty shows that no request,
    // not even for the link, went out.
    EXPECT_FALSE(fetch_from_thread(QUrl("file:///etc/hostname"), server.url(LINK_PATH)).has_value());
    EXPECT_FALSE(fetch_from_thread(QUrl(), server.url(LINK_PATH)).has_value());
    EXPECT_TRUE(server.seen().empty());
}

TEST_F(BannerTest, AcceptsBodiesUpToTheLimit) {
    QByteArray link = "https://promo.example/";
    // The link body is exactly 64 KiB; the trailing spaces must be stripped for the link check
    // below to hold.
    link.append(64 * 1024 - link.size(), ' ');
    QByteArray picture = png(50, 10);
    // The picture body is exactly 8 MiB; the bytes after the PNG data must not stop the image from
    // decoding.
    picture.append(8 * 1024 * 1024 - picture.size(), '\0');  // trailing bytes after the PNG end
    server.on(PICTURE_PATH, {.body = picture});
    server.on(LINK_PATH, {.body = link});
    const std::optional<PromoBanner> banner = fetch();
    ASSERT_TRUE(banner.has_value());
    EXPECT_EQ(banner->link, QStringLiteral("https://promo.example/"));
}

TEST_F(BannerTest, PreparesTheLinkText) {
    struct Case {
        const char* what;
        QByteArray body;
        // nullopt means the banner is still returned but carries no link, as the cases for blank,
        // empty and only-invalid bodies expect.
        std::optional<QString> link;
    };
    const Case cases[] = {
        {"plain", "https://promo.example/a?b=c", u"https://promo.example/a?b=c"_s},
        {"line breaks and blanks around", "\r\n  \thttp://promo.example/x \r\n\r\n",
         u"http://promo.example/x"_s},
        {"Unicode white space around", "\xC2\xA0\xE3\x80\x80http://promo.example/\xE2\x80\xA8\x0B",
         u"http://promo.example/"_s},
        {"zero-width space is no white space", "\xE2\x80\x8Bhttp://promo.example/",
         u"\u200Bhttp://promo.example/"_s},
        {"byte-order mark stays", "\xEF\xBB\xBFhttp://promo.example/", u"\uFEFFhttp://promo.example/"_s},
        {"invalid UTF-8 dropped", "\xFFhttp://pro\xC3mo.exa\xED\xA0\x80mple/\xF0\x9F\x98 \xC3\xA9",
         u"http://promo.example/ \u00E9"_s},
        {"invalid bytes before white space", "\x80 \x80http://promo.example/\xC0\xAF",
         u"http://promo.example/"_s},
        {"blank", " \r\n\t\xE2\x80\x83 ", std::nullopt},
        {"empty", "", std::nullopt},
        {"only invalid bytes", "\xFE\xFF\x80", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestServer local;
        local.on(PICTURE_PATH, {.body = png(50, 10)});
        local.on(LINK_PATH, {.body = c.body});
        const std::optional<PromoBanner> banner =
            fetch_from_thread(local.url(PICTURE_PATH), local.url(LINK_PATH));
        // Every case expects a banner, so the link text alone is never a reason to drop the
        // picture.
        ASSERT_TRUE(banner.has_value());
        EXPECT_EQ(banner->link, c.link);
    }
}

TEST_F(BannerTest, GivesUpOnASilentServerAfterFiveSeconds) {
    server.on(PICTURE_PATH, {.never_answer = true});
    server.on(LINK_PATH, {.body = "https://promo.example/"});
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(fetch().has_value());
    // The lower bound checks the fetch waited about five seconds rather than failing early, with a
    // little room for timer granularity; the upper bound catches a wait that never ends.
    EXPECT_GE(timer.elapsed(), 4900);
    EXPECT_LT(timer.elapsed(), 15000);
    // Only the picture request is recorded, so a failed picture stops the fetch before the link is
    // requested.
    ASSERT_EQ(server.seen().size(), 1u);  // the link is never asked for
}

TEST(IsOpenableLink, OnlyAbsoluteHttpAndHttps) {
    struct Case { QString link; bool openable; };
    // Scheme case does not matter, but a relative, scheme-only or hostless form fails, and so does
    // leading white space or a space inside.
    const Case cases[] = {
        {u"http://promo.example/"_s, true},
        {u"https://promo.example/a?b=c#d"_s, true},
        {u"HTTPS://PROMO.EXAMPLE/"_s, true},
        {u"hTtP://promo.example:8080/x"_s, true},
        {u"ftp://promo.example/"_s, false},
        {u"file:///etc/passwd"_s, false},
        {u"javascript:alert(1)"_s, false},
        {u"mailto:someone@promo.example"_s, false},
        {u"promo.example/x"_s, false},
        {u"//promo.example/x"_s, false},
        {u"/files/x"_s, false},
        {u"http:/promo.example"_s, false},
        {u"http://"_s, false},
        {u"https:"_s, false},
        {u"\uFEFFhttp://promo.example/"_s, false},
        {u" http://promo.example/"_s, false},
        {u"http://promo.example/a b"_s, false},
        {QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        EXPECT_EQ(is_openable_link(c.link), c.openable);
    }
}

}  // namespace
}  // namespace lumivex::gui
