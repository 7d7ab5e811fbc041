#include "trevalo_gui/file_intake.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include "trevalo_gui/lumivex_app.h"

namespace lumivex::gui {

namespace {

// Chooses `path` when it names a file; otherwise says why in the console.
void choose_if_file(LumivexApp& window, const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        window._append_line(missing_file_line(path));
        return;
    }
    if (info.isDir()) {
        window._append_line(folder_line(path));
        return;
    }
    window.set_selected_file(info.absoluteFilePath());
}

// Takes drag and drop events delivered to the window: from the window
// itself and from its children that refuse them (the console is read-only,
// so it refuses every drop and the event comes up to the window).
class FileDropFilter : public QObject {
public:
    explicit FileDropFilter(LumivexApp& window) : QObject(&window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &window_) return false;
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDragMoveEvent*>(event);
                if (can_take(drag->mimeData()))
                    drag->acceptProposedAction();
                else
                    drag->ignore();
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                if (!can_take(drop->mimeData())) {
                    drop->ignore();
                    return true;
                }
                drop->acceptProposedAction();
                choose_if_file(window_, *dragged_file(drop->mimeData()));
                return true;
            }
            default:
                return false;
        }
    }

private:
    // While a check runs the choice cannot change, as "Vybrat PDF…" is
    // disabled then.
    bool can_take(const QMimeData* data) const {
        return window_.btn_select != nullptr && window_.btn_select->isEnabled() && dragged_file(data).has_value();
    }

    LumivexApp& window_;
};

}  // namespace

QString missing_file_line(const QString& path) {
    return QStringLiteral("\nSoubor \u201e%1\u201c neexistuje, nic nebylo vybr\u00e1no.\n").arg(path);
}

QString folder_line(const QString& path) {
    return QStringLiteral("\n\u201e%1\u201c je slo\u017eka, ne soubor; nic nebylo vybr\u00e1no.\n").arg(path);
}

QString ignored_arguments_line(const QStringList& ignored) {
    return QStringLiteral("Kontroluje se jeden soubor najednou; dal\u0161\u00ed argumenty jsou vynech\u00e1ny: %1\n")
        .arg(ignored.join(QStringLiteral(", ")));
}

void choose_from_arguments(LumivexApp& window, const QStringList& arguments) {
    if (arguments.isEmpty()) return;
    choose_if_file(window, arguments.front());
    if (arguments.size() > 1) window._append_line(ignored_arguments_line(arguments.mid(1)));
}

std::optional<QString> dragged_file(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
    const QString path = urls.front().toLocalFile();
    if (path.isEmpty() || QFileInfo(path).isDir()) return std::nullopt;
    return path;
}

void accept_file_drops(LumivexApp& window) {
    window.setAcceptDrops(true);
    window.installEventFilter(new FileDropFilter(window));
}

}  // namespace lumivex::gui
