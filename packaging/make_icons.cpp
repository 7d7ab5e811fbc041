// Build-time tool: writes the program's icon for the desktop's icon theme,
// scaled from one picture with the window's own Lanczos-3 resampler.
//   make_icons SOURCE OUTPUT_DIR SIZE...
// writes OUTPUT_DIR/{SIZE}x{SIZE}/apps/lumivex.png for every SIZE.

#include <QDir>
#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "trevalo_gui/lanczos.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: make_icons SOURCE OUTPUT_DIR SIZE...\n");
        return 2;
    }
    const QImage source(QString::fromLocal8Bit(argv[1]));
    if (source.isNull()) {
        std::fprintf(stderr, "make_icons: cannot read the picture %s\n", argv[1]);
        return 1;
    }
    const QDir output(QString::fromLocal8Bit(argv[2]));
    for (int i = 3; i < argc; ++i) {
        char* end = nullptr;
        const long size = std::strtol(argv[i], &end, 10);
        if (*end != '\0' || size < 1 || size > 1024) {
            std::fprintf(stderr, "make_icons: not an icon size: %s\n", argv[i]);
            return 2;
        }
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        const QImage icon = lumivex::gui::lanczos3_resize(source, static_cast<int>(size), static_cast<int>(size));
        const QString path = output.filePath(folder + QStringLiteral("/lumivex.png"));
        if (icon.isNull() || !output.mkpath(folder) || !icon.save(path, "PNG")) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
