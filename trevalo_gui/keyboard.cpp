#include "trevalo_gui/keyboard.h"

#include <QFocusEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStringList>
#include <QStyle>
#include <functional>

#include "trevalo_gui/lumivex_app.h"
#include "trevalo_gui/page_view.h"
#include "trevalo_gui/theme.h"

namespace lumivex::gui {

namespace {

void add_shortcuts(LumivexApp& window, const QList<QKeySequence>& keys, const std::function<void()>& action) {
    for (const QKeySequence& key : keys) {
        auto* shortcut = new QShortcut(key, &window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, &window, action);
    }
}

// A button's shortcuts press the button itself: QAbstractButton::click()
// does nothing while the button is disabled.
void press_with(LumivexApp& window, QPushButton* button, const QList<QKeySequence>& keys) {
    add_shortcuts(window, keys, [button] { button->click(); });
}

// The name of the property that marks a control the keyboard moved the
// focus to, and the look it gives: a ring inside the button (taking the
// place of padding, so nothing moves) and the link on a lighter ground. A
// control focused by the mouse or at start keeps its plain look.
constexpr char KEYBOARD_FOCUS_PROPERTY[] = "keyboardFocus";

QString keyboard_focus_rules() {
    const QString marked = QStringLiteral("[%1=\"true\"]").arg(QLatin1String(KEYBOARD_FOCUS_PROPERTY));
    return QStringLiteral("QPushButton%1 { border: 2px solid %2; padding: 6px; }\n"
                          "QLabel%1 { background-color: %3; }\n")
        .arg(marked, QLatin1String(COLOR_TEXT_MAIN), QLatin1String(COLOR_ACCENT_SOFT));
}

class KeyboardFocusMarker : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut) return false;
        auto* widget = static_cast<QWidget*>(watched);
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const bool by_keyboard = event->type() == QEvent::FocusIn &&
                                 (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason);
        if (widget->property(KEYBOARD_FOCUS_PROPERTY).toBool() != by_keyboard) {
            widget->setProperty(KEYBOARD_FOCUS_PROPERTY, by_keyboard);
            widget->style()->unpolish(widget);
            widget->style()->polish(widget);
            widget->update();
        }
        return false;
    }
};

void describe(QWidget* widget, const QString& name, const QString& tip = {}) {
    if (widget == nullptr) return;
    widget->setAccessibleName(name);
    if (!tip.isEmpty()) widget->setToolTip(tip);
}

}  // namespace

QList<QKeySequence> select_keys() { return {QKeySequence(Qt::CTRL | Qt::Key_O)}; }

QList<QKeySequence> run_keys() {
    return {QKeySequence(Qt::CTRL | Qt::Key_Enter), QKeySequence(Qt::CTRL | Qt::Key_Return),
            QKeySequence(Qt::Key_F5)};
}

QList<QKeySequence> clear_keys() { return {QKeySequence(Qt::CTRL | Qt::Key_L)}; }

QList<QKeySequence> close_keys() { return {QKeySequence(Qt::CTRL | Qt::Key_Q)}; }

QString tool_tip_with_keys(const QString& what, const QList<QKeySequence>& keys) {
    QStringList shown;
    for (const QKeySequence& key : keys) {
        // Return and keypad Enter are one key to the user: "Ctrl+Enter".
        if (key == QKeySequence(Qt::CTRL | Qt::Key_Return)) continue;
        shown << key.toString(QKeySequence::NativeText);
    }
    return what + QStringLiteral(" (") + shown.join(QStringLiteral(", ")) + QLatin1Char(')');
}

void install_keyboard_access(LumivexApp& window) {
    press_with(window, window.btn_select, select_keys());
    press_with(window, window.btn_run, run_keys());
    press_with(window, window.btn_clear, clear_keys());
    add_shortcuts(window, close_keys(), [&window] { window.close(); });

    describe(window.btn_select, QStringLiteral("Vybrat PDF soubor"),
             tool_tip_with_keys(QStringLiteral("Vybrat PDF soubor ke kontrole"), select_keys()));
    describe(window.btn_run, QStringLiteral("Zah\u00e1jit kontrolu"),
             tool_tip_with_keys(QStringLiteral("Zah\u00e1jit kontrolu vybran\u00e9ho souboru"), run_keys()));
    describe(window.btn_clear, QStringLiteral("Vy\u010distit v\u00fdstup"),
             tool_tip_with_keys(QStringLiteral("Vy\u010distit v\u00fdstup konzole"), clear_keys()));
    describe(window.output, QStringLiteral("V\u00fdstup kontroly"));

    // Text labels are named by their own text; these show a picture or an
    // address, so they get a name that says what they are.
    auto* web_link = window.findChild<QLabel*>(QStringLiteral("web_link"));
    if (web_link != nullptr) {
        describe(web_link, QStringLiteral("Web v\u00fdrobce ") + web_link->text(),
                 QStringLiteral("Otev\u0159\u00edt web v\u00fdrobce v prohl\u00ed\u017ee\u010di (Enter)"));
        web_link->setFocusPolicy(Qt::TabFocus);
    }
    describe(window.findChild<QLabel*>(QStringLiteral("hero_label")), QStringLiteral("Logo Lumivex"));
    describe(window.banner_label, QStringLiteral("Propaga\u010dn\u00ed obr\u00e1zek"));

    // The console is read-only: Tab moves on instead of being typed.
    window.output->setTabChangesFocus(true);

    // The pictures button stands before "Vycistit vystup" in the button row.
    QWidget* pictures_button = window.pictures != nullptr ? window.pictures->button() : nullptr;
    QWidget* order[] = {window.btn_select, window.btn_run,    pictures_button, window.btn_clear,
                        window.output,     web_link,          window.banner_label};
    QWidget* previous = nullptr;
    for (QWidget* widget : order) {
        if (widget == nullptr) continue;
        if (previous != nullptr) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }

    // Where Tab has put the focus must be seen; the buttons themselves draw
    // no focus ring.
    auto* marker = new KeyboardFocusMarker(&window);
    // The rules go on the controls themselves: setting the window's style
    // sheet again would polish every widget anew and drop the palettes given
    // to single widgets (the console's scroll bar).
    for (QWidget* widget : {static_cast<QWidget*>(window.btn_select), static_cast<QWidget*>(window.btn_run),
                            static_cast<QWidget*>(window.btn_clear), static_cast<QWidget*>(web_link),
                            static_cast<QWidget*>(window.banner_label), pictures_button}) {
        if (widget == nullptr) continue;
        widget->installEventFilter(marker);
        widget->setStyleSheet(keyboard_focus_rules());
    }
}

}  // namespace lumivex::gui
