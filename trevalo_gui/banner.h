#pragma once
// The promotional banner: fetching the picture and the link, preparing the
// picture for the 100-pixel strip, and deciding whether a link may be opened.
// Everything here runs off the window thread except is_openable_link.

#include <QImage>
#include <QString>
#include <QUrl>
#include <optional>

namespace lumivex::gui {

/// Height of the banner strip's picture, in pixels.
inline constexpr int BANNER_HEIGHT = 100;

/// A fetched and prepared banner.
struct PromoBanner {
    QImage image;                 ///< already scaled to BANNER_HEIGHT
    std::optional<QString> link;  ///< trimmed; absent when the text was empty
};

/// Fetches the picture, then the link, with plain GET requests: each limited
/// to 5 s for the connection and for each wait for data (not for the whole
/// transfer), redirects followed unless they lead from https to http or away
/// from http(s), only a final 2xx accepted, bodies bounded (8 MiB picture,
/// 64 KiB link). The picture is decoded from its content and, unless already
/// BANNER_HEIGHT high, scaled with Lanczos-3 to width * (100.0 / height)
/// (truncated) x BANNER_HEIGHT; a width of 0 means no banner. The link drops
/// invalid UTF-8 and is trimmed; a byte-order mark stays.
/// Blocks; meant for a background thread (a plain std::thread will do) while
/// a QCoreApplication exists. Touches no widget. Nothing on any failure.
std::optional<PromoBanner> fetch_promo_banner(const QUrl& image_url, const QUrl& link_url);

/// True for an absolute http or https URL with a host (scheme letter case
/// ignored), parsed strictly: no leading white space or byte-order mark.
bool is_openable_link(const QString& link);

}  // namespace lumivex::gui
