/*
 * Turns a left-button press, or an unmodified Return, Enter or Space key, into pressed(); every
 * other event goes on to QLabel.
 */
#include "trevalo_gui/clickable_label.h"

#include <QKeyEvent>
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

void ClickableLabel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // The keypad modifier is masked out so the keypad's Enter counts; any other modifier held
    // makes the key pass through.
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        emit pressed();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

}  // namespace lumivex::gui
