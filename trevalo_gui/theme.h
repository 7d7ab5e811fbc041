#pragma once
// The window's dark theme: the colour palette, the fonts with their fallbacks,
// and the named styles, which are style-sheet rules selected by a widget
// property (frames, labels and buttons each have their own property, so the
// frame style "Main" and the label style "Main" stay two styles).

#include <QPalette>
#include <QString>

class QWidget;

namespace lumivex::gui {

inline constexpr char COLOR_BG_MAIN[] = "#070b14";
inline constexpr char COLOR_BG_PANEL[] = "#0f1724";
inline constexpr char COLOR_BG_HEADER[] = "#111827";
inline constexpr char COLOR_ACCENT[] = "#22d3ee";
inline constexpr char COLOR_ACCENT_SOFT[] = "#1e293b";
inline constexpr char COLOR_TEXT_MAIN[] = "#e5e7eb";
inline constexpr char COLOR_TEXT_MUTED[] = "#9ca3af";
inline constexpr char COLOR_MONO_BG[] = "#020617";
inline constexpr char COLOR_MONO_FG[] = "#e5e7eb";
inline constexpr char COLOR_WARN_FG[] = "#f97373";
inline constexpr char COLOR_HIDDEN_FG[] = "#7dd3fc";

/// Background of the two button styles while the pointer is over them.
inline constexpr char COLOR_ACCENT_ACTIVE[] = "#0ea5e9";
inline constexpr char COLOR_GHOST_ACTIVE[] = "#1f2937";

/// The font families the styles ask for. Where they are not installed,
/// install_font_fallbacks() maps them to installed families.
inline constexpr char FONT_UI[] = "Segoe UI";
inline constexpr char FONT_UI_SEMIBOLD[] = "Segoe UI Semibold";
inline constexpr char FONT_MONO[] = "Consolas";

/// Names of the styles, the values of the properties below.
inline constexpr char FRAME_STYLE_PROPERTY[] = "frameStyleName";
inline constexpr char LABEL_STYLE_PROPERTY[] = "labelStyleName";
inline constexpr char BUTTON_STYLE_PROPERTY[] = "buttonStyleName";

/// Registers fallbacks for the three families: "Segoe UI" and "Segoe UI
/// Semibold" -> Noto Sans, DejaVu Sans, Liberation Sans; "Consolas" ->
/// DejaVu Sans Mono, Noto Sans Mono, Liberation Mono. A family that is
/// installed is used as it is. Process-wide; calling it again is harmless.
void install_font_fallbacks();

/// Selects Qt's Fusion style for the application; when it cannot be had the
/// current style stays. Process-wide.
void select_fusion_style();

/// Text of disabled controls on the dark palette.
inline constexpr char COLOR_TEXT_DISABLED[] = "#6b7280";

/// The application palette made from the window's colours: dark window,
/// bases and buttons, light text, the accent for selections and links. With
/// it the style draws its own parts (pressed and disabled buttons, scroll
/// bars, the file dialog and the message boxes) to match the window.
QPalette dark_palette();

/// Makes dark_palette() the application's palette. Process-wide.
void install_dark_palette();

/// Loads Qt's own Czech translations (qtbase_cs from Qt's translations
/// directory) once per application, so that the standard dialogs speak
/// Czech. Where they are not installed the dialogs stay in English, silently.
/// True when they are in use.
bool install_qt_translations();

/// The style sheet with every named style, the window background, the
/// console and the banner strip. The disabled look of the buttons is taken
/// from the application's palette (see install_dark_palette).
QString style_sheet();

/// Gives `widget` (the console's scroll bar, the separator) the palette's
/// dark colours, so that the style draws it to match the dark window: dark
/// groove and bevels, a soft accent handle.
void apply_dark_chrome(QWidget* widget);

/// Gives `widget` a named style ("Header", "Main", "Panel" for frames;
/// "Status", "HeaderTitle", "HeaderSub", "Main", "Muted", "Link" for labels;
/// "Accent", "Ghost" for buttons).
void set_frame_style(QWidget* frame, const char* name);
void set_label_style(QWidget* label, const char* name);
void set_button_style(QWidget* button, const char* name);

}  // namespace lumivex::gui
