#include "trevalo_gui/banner.h"

namespace lumivex::gui {

std::optional<PromoBanner> fetch_promo_banner(const QUrl&, const QUrl&) { return std::nullopt; }

bool is_openable_link(const QString&) { return false; }

}  // namespace lumivex::gui
