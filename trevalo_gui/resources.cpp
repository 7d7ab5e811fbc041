#include "trevalo_gui/resources.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace lumivex::gui {

namespace {

// The bundle compiled into the program holds the window icon; its presence
// tells whether the data files are carried inside the program.
bool carries_data_files() {
    static const bool carried = QFileInfo::exists(QStringLiteral(":/icon.ico"));
    return carried;
}

QString resource_directory() {
    if (carries_data_files()) return QStringLiteral(":/");
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

}  // namespace

QString resource_path(const QString& relative_path) { return resource_directory() + relative_path; }

const QString& ICON_PATH() {
    static const QString path = resource_path(QStringLiteral("icon.jpg"));
    return path;
}

}  // namespace lumivex::gui
