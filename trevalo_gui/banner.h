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
inline constexpr int kBannerHeight = 100;

/// A fetched and prepared banner.
struct PromoBanner {
    QImage image;                 ///< already scaled to kBannerHeight
    std::optional<QString> link;  ///< trimmed; absent when the text was empty
};

/// Fetches the picture, then the link (each request limited to 5 s for the
/// connection and for each wait for data, redirects followed, 2xx only),
/// decodes and scales the picture. Blocks; returns nothing on any failure.
std::optional<PromoBanner> fetch_promo_banner(const QUrl& image_url, const QUrl& link_url);

/// True for an absolute http or https URL (scheme letter case ignored).
bool is_openable_link(const QString& link);

}  // namespace lumivex::gui
