#pragma once
// The window for keyboard and screen-reader users: shortcuts, tool tips that
// name them, accessible names and a Tab order that follows reading order.

#include <QKeySequence>
#include <QList>
#include <QString>

namespace lumivex::gui {

class LumivexApp;

/// The shortcuts of the three buttons and of closing the window.
QList<QKeySequence> select_keys();  ///< Ctrl+O
QList<QKeySequence> run_keys();     ///< Ctrl+Enter (main and keypad Enter), F5
QList<QKeySequence> clear_keys();   ///< Ctrl+L
QList<QKeySequence> close_keys();   ///< Ctrl+Q

/// "{what} ({keys})": a button's tool tip with its shortcuts, as the desktop
/// writes them ("Ctrl+O"; several joined by ", ").
QString tool_tip_with_keys(const QString& what, const QList<QKeySequence>& keys);

/// Installs the shortcuts, tool tips, accessible names and Tab order on a
/// built window. Each button shortcut clicks its button, so it does exactly
/// what the button does, and nothing while the button is disabled (during a
/// check for "Vybrat PDF…" and "Zahajit kontrolu"). Ctrl+Q closes the window
/// at any time, as its close button does. Tab goes "Vybrat PDF…",
/// "Zahajit kontrolu", "Vycistit vystup", the console, the web link, and the
/// banner once one is shown. A button or link that Tab moved the focus to
/// shows it (a ring, a lighter ground); focus from a click or at start does
/// not.
void install_keyboard_access(LumivexApp& window);

}  // namespace lumivex::gui
