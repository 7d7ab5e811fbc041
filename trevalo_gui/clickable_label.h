#pragma once
// A label that reports a press of the primary mouse button.

#include <QLabel>

namespace lumivex::gui {

class ClickableLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

signals:
    /// A press of the primary (left) mouse button on the label.
    void pressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace lumivex::gui
