#pragma once
// Where the window finds its data files ("icon.ico", "icon.jpg").

#include <QString>

namespace lumivex::gui {

/// `relative_path` joined to the resource directory: the Qt resource root
/// ":/" when the program carries its data files inside itself (it always
/// does when built from this tree), otherwise the directory that holds the
/// program. Whether the file itself exists is not tested.
QString resource_path(const QString& relative_path);

/// resource_path("icon.jpg"), computed on first use.
const QString& ICON_PATH();

}  // namespace lumivex::gui
