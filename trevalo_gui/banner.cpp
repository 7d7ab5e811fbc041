#include "trevalo_gui/banner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "trevalo_gui/lanczos.h"
#include "trevalo_pdf/text_util.h"

namespace lumivex::gui {

namespace {

/// Limit on the connection attempt and on each wait for data.
constexpr int TIMEOUT_MS = 5000;
constexpr qint64 MAX_PICTURE_BYTES = 8 * 1024 * 1024;
constexpr qint64 MAX_LINK_BYTES = 64 * 1024;

bool is_http_scheme(const QUrl& url) {
    return url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
           url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

/// One GET request, run to its end on a local event loop. The body when the
/// final answer is 2xx and the body is at most `max_bytes` long; nothing on
/// any failure.
std::optional<QByteArray> http_get(QNetworkAccessManager& manager, QEventLoop& loop,
                                   const QUrl& url, qint64 max_bytes) {
    if (!url.isValid() || !is_http_scheme(url)) return std::nullopt;

    QNetworkRequest request(url);
    // Redirects are followed except from https to http: the answer must come
    // at least as safely as it was asked for.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);

    QByteArray body;
    bool refused = false;
    // Our own inactivity timer rather than the request's transfer timeout:
    // that one is a coarse timer and may fire up to 5 % early. This one runs
    // from before the connection attempt and restarts whenever the reply
    // makes progress.
    QTimer idle;
    idle.setSingleShot(true);
    idle.setTimerType(Qt::PreciseTimer);
    idle.setInterval(TIMEOUT_MS);

    const std::unique_ptr<QNetworkReply> reply(manager.get(request));
    const auto refuse = [&] {
        if (refused) return;
        refused = true;
        idle.stop();
        reply->abort();
    };
    const auto take = [&] {
        if (refused) return;
        body += reply->read(max_bytes + 1 - body.size());
        if (body.size() > max_bytes) refuse();
    };
    const auto progress = [&] {
        if (!refused) idle.start();
    };

    QObject::connect(&idle, &QTimer::timeout, refuse);
    QObject::connect(reply.get(), &QNetworkReply::redirected, [&](const QUrl& target) {
        if (!is_http_scheme(target)) refuse();
        progress();
    });
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, [&] {
        // A declared length over the limit fails at once, before any body.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > max_bytes) refuse();
        progress();
    });
    QObject::connect(reply.get(), &QNetworkReply::encrypted, progress);
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, progress);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, take);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) {
        idle.start();
        loop.exec();
    }
    idle.stop();

    if (refused || reply->error() != QNetworkReply::NoError) return std::nullopt;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) return std::nullopt;
    take();
    if (refused) return std::nullopt;
    return body;
}

/// The link text: invalid UTF-8 sequences dropped (a byte-order mark is a
/// valid character and stays), white space trimmed; absent when empty.
std::optional<QString> decode_link(const QByteArray& body) {
    const std::string_view bytes(body.constData(), static_cast<std::size_t>(body.size()));
    std::string valid;
    valid.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Utf8Char c = decode_utf8_at(bytes, pos);
        if (c.valid) valid.append(bytes.substr(pos, c.length));
        pos += c.length;
    }
    const std::string_view trimmed = trim(valid);
    if (trimmed.empty()) return std::nullopt;
    // QString::fromUtf8 would skip a leading byte-order mark; it must stay.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return QString(decoder.decode(QByteArrayView(trimmed.data(), static_cast<qsizetype>(trimmed.size()))));
}

/// The picture decoded from its content and brought to the strip's height.
std::optional<QImage> prepare_picture(const QByteArray& body) {
    QImage image = QImage::fromData(body);
    if (image.isNull()) return std::nullopt;
    if (image.height() == BANNER_HEIGHT) return image;

    // Ratio first, then the product, truncated: 145 x 29 gives 499, not 500.
    const double ratio = static_cast<double>(BANNER_HEIGHT) / image.height();
    const double width = image.width() * ratio;
    if (!(width >= 1.0) || width > static_cast<double>(std::numeric_limits<int>::max())) {
        return std::nullopt;  // a picture 100 times as high as wide or more
    }
    QImage scaled = lanczos3_resize(image, static_cast<int>(width), BANNER_HEIGHT);
    if (scaled.isNull()) return std::nullopt;
    return scaled;
}

}  // namespace

std::optional<PromoBanner> fetch_promo_banner(const QUrl& image_url, const QUrl& link_url) {
    // Qt's networking needs the application object. The event loop, created
    // first, gives this thread (which Qt did not start) its own dispatcher.
    if (QCoreApplication::instance() == nullptr) return std::nullopt;
    try {
        std::optional<QByteArray> picture;
        std::optional<QByteArray> link_body;
        {
            QEventLoop loop;
            QNetworkAccessManager manager;
            picture = http_get(manager, loop, image_url, MAX_PICTURE_BYTES);
            if (picture) link_body = http_get(manager, loop, link_url, MAX_LINK_BYTES);
        }
        // Qt's network objects may have left deletions for this thread's
        // event loop, which will not run again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!picture || !link_body) return std::nullopt;

        std::optional<QImage> image = prepare_picture(*picture);
        if (!image) return std::nullopt;
        return PromoBanner{std::move(*image), decode_link(*link_body)};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool is_openable_link(const QString& link) {
    const QUrl url(link, QUrl::StrictMode);
    return url.isValid() && is_http_scheme(url) && !url.host().isEmpty();
}

}  // namespace lumivex::gui
