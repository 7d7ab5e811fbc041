#pragma once
// A label that reports a press of the primary mouse button, or of Enter or
// the space bar while it has the keyboard focus.

#include <QLabel>

namespace lumivex::gui {

class ClickableLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

signals:
    /// A press of the primary (left) mouse button on the label, or of
    /// Enter, Return or Space while it has the focus.
    void pressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace lumivex::gui
