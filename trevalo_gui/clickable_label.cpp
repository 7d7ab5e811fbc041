#include "trevalo_gui/clickable_label.h"

#include <QMouseEvent>

namespace lumivex::gui {

void ClickableLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit pressed();
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

}  // namespace lumivex::gui
