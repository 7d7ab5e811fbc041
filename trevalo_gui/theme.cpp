/*
 * Builds the window's dark theme from the colour and font constants in theme.h: font
 * substitutions, the Fusion style, the application palette, Qt's Czech translations and one
 * style-sheet string. A named style works through a widget property: the set_*_style functions
 * store a name in a dynamic property, and style_sheet writes rules whose attribute selectors match
 * that property's value. button_rules reads the application palette when style_sheet runs, so
 * install_dark_palette must come first if disabled buttons are to take the dark palette's colours.
 */
#include "trevalo_gui/theme.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QStyle>
#include <QTranslator>
#include <QWidget>

namespace lumivex::gui {

namespace {

// Substitutes in order of preference, used only when the requested family is not installed.
const QStringList SANS_FALLBACKS = {"Noto Sans", "DejaVu Sans", "Liberation Sans"};
const QStringList MONO_FALLBACKS = {"DejaVu Sans Mono", "Noto Sans Mono", "Liberation Mono"};

// One rule: `selector { declarations }`.
QString rule(const QString& selector, const QString& declarations) {
    // For example rule("QLabel", "color: red;") gives "QLabel { color: red; }\n"; the trailing
    // newline keeps concatenated rules apart in the sheet.
    return selector + QStringLiteral(" { ") + declarations + QStringLiteral(" }\n");
}

// frame_selector("Header") gives QFrame[frameStyleName="Header"]. A type selector also matches
// subclasses, and QLabel derives from QFrame, so only the separate property names keep a label's
// "Main" from also matching the frame rule.
QString frame_selector(const char* name) {
    return QStringLiteral("QFrame[%1=\"%2\"]").arg(QLatin1String(FRAME_STYLE_PROPERTY), QLatin1String(name));
}

QString label_selector(const char* name) {
    return QStringLiteral("QLabel[%1=\"%2\"]").arg(QLatin1String(LABEL_STYLE_PROPERTY), QLatin1String(name));
}

QString button_selector(const char* name) {
    return QStringLiteral("QPushButton[%1=\"%2\"]").arg(QLatin1String(BUTTON_STYLE_PROPERTY), QLatin1String(name));
}

// Fills %1..%3 with the strings, %4 with `points` and %5 with `extra`, which is appended after the
// last semicolon and so must start with a space and end with its own semicolon. For example,
// ("#000", "#fff", "Segoe UI", 9) gives background-color: #000; color: #fff; font-family: "Segoe
// UI"; font-size: 9pt;
QString label_style(const char* background, const char* text, const char* family, int points,
                    const QString& extra = {}) {
    return QStringLiteral("background-color: %1; color: %2; font-family: \"%3\"; font-size: %4pt;%5")
        .arg(QLatin1String(background), QLatin1String(text), QLatin1String(family))
        .arg(points)
        .arg(extra);
}

QString button_rules(const char* name, const char* background, const char* text, const char* active) {
    // Padding 8 on every side, no border, no focus ring; the active colour
    // while the pointer is over the button. A disabled button keeps the look
    // the style itself gives disabled buttons.
    const QPalette theme = QApplication::palette();
    const QString selector = button_selector(name);
    QString rules;
    rules += rule(selector, QStringLiteral("background-color: %1; color: %2; padding: 8px; border: 0px; outline: 0px;")
                                .arg(QLatin1String(background), QLatin1String(text)));
    rules += rule(selector + QStringLiteral(":hover"),
                  QStringLiteral("background-color: %1;").arg(QLatin1String(active)));
    // Listed after the base rule, so with equal specificity plus the pseudo-state this one decides
    // a disabled button's colours. With dark_palette installed these come out as COLOR_BG_HEADER
    // and COLOR_TEXT_DISABLED.
    rules += rule(selector + QStringLiteral(":disabled"),
                  QStringLiteral("background-color: %1; color: %2;")
                      .arg(theme.color(QPalette::Disabled, QPalette::Button).name(),
                           theme.color(QPalette::Disabled, QPalette::ButtonText).name()));
    return rules;
}

}  // namespace

// Both Segoe families share the sans list, so a missing semibold family also falls back to a
// regular sans; the style sheet asks for weight 600 to make up for it.
void install_font_fallbacks() {
    QFont::insertSubstitutions(QLatin1String(FONT_UI), SANS_FALLBACKS);
    QFont::insertSubstitutions(QLatin1String(FONT_UI_SEMIBOLD), SANS_FALLBACKS);
    QFont::insertSubstitutions(QLatin1String(FONT_MONO), MONO_FALLBACKS);
}

void select_fusion_style() {
    const QString fusion = QStringLiteral("fusion");
    // Returns early when the active style is already Fusion (compared case-insensitively), because
    // setStyle would create a fresh style object and re-polish every widget.
    if (QApplication::style() != nullptr && QApplication::style()->name().compare(fusion, Qt::CaseInsensitive) == 0)
        return;
    QApplication::setStyle(fusion);  // keeps the current style when Fusion is unknown
}

QPalette dark_palette() {
    const auto colour = [](const char* hex) { return QColor(QLatin1String(hex)); };
    // This constructor derives every colour role from the button and window colours; the calls
    // below then override the derived roles one by one, so they must follow it.
    QPalette palette(colour(COLOR_ACCENT_SOFT), colour(COLOR_BG_PANEL));  // button, window
    palette.setColor(QPalette::WindowText, colour(COLOR_TEXT_MAIN));
    palette.setColor(QPalette::Base, colour(COLOR_MONO_BG));
    palette.setColor(QPalette::AlternateBase, colour(COLOR_BG_HEADER));
    palette.setColor(QPalette::Text, colour(COLOR_TEXT_MAIN));
    palette.setColor(QPalette::ButtonText, colour(COLOR_TEXT_MAIN));
    palette.setColor(QPalette::BrightText, colour(COLOR_WARN_FG));
    // Light, Midlight and Shadow have no theme constant and are given as literals.
    palette.setColor(QPalette::Light, colour("#334155"));
    palette.setColor(QPalette::Midlight, colour("#273449"));
    palette.setColor(QPalette::Mid, colour(COLOR_BG_HEADER));
    palette.setColor(QPalette::Dark, colour(COLOR_BG_MAIN));
    palette.setColor(QPalette::Shadow, colour("#000000"));
    palette.setColor(QPalette::Highlight, colour(COLOR_ACCENT));
    palette.setColor(QPalette::HighlightedText, colour(COLOR_BG_MAIN));
    palette.setColor(QPalette::Link, colour(COLOR_ACCENT));
    palette.setColor(QPalette::LinkVisited, colour(COLOR_HIDDEN_FG));
    palette.setColor(QPalette::ToolTipBase, colour(COLOR_BG_HEADER));
    palette.setColor(QPalette::ToolTipText, colour(COLOR_TEXT_MAIN));
    palette.setColor(QPalette::PlaceholderText, colour(COLOR_TEXT_MUTED));
    // Disabled parts stay dark and only lose their text's brightness.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                           QPalette::HighlightedText, QPalette::PlaceholderText})
        palette.setColor(QPalette::Disabled, role, colour(COLOR_TEXT_DISABLED));
    // These disabled Button and ButtonText colours are what button_rules copies into its :disabled
    // rules.
    palette.setColor(QPalette::Disabled, QPalette::Button, colour(COLOR_BG_HEADER));
    palette.setColor(QPalette::Disabled, QPalette::Base, colour(COLOR_BG_PANEL));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, colour(COLOR_ACCENT_SOFT));
    return palette;
}

// Must run before style_sheet() for the buttons' disabled rules to take the dark palette's
// colours.
void install_dark_palette() { QApplication::setPalette(dark_palette()); }

bool install_qt_translations() {
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application there is nothing to parent or install a translator on.
    if (app == nullptr) return false;
    constexpr char NAME[] = "lumivex_qt_translations";
    // A translator is looked up by object name among the application's direct children, so a
    // second call finds the first one and returns true without loading again.
    if (app->findChild<QTranslator*>(QLatin1String(NAME), Qt::FindDirectChildrenOnly) != nullptr) return true;
    // Parented to the application, which deletes it when the application goes away.
    auto* translator = new QTranslator(app);  // lives as long as the application
    translator->setObjectName(QLatin1String(NAME));
    if (!translator->load(QStringLiteral("qtbase_cs"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        // A failed load or install deletes the translator at once, so no named child is left
        // behind and a later call tries again.
        delete translator;
        return false;
    }
    return true;
}

QString style_sheet() {
    QString sheet;
    // Matches only the main window whose object name is LumivexApp.
    sheet += rule(QStringLiteral("QMainWindow#LumivexApp"),
                  QStringLiteral("background-color: %1;").arg(QLatin1String(COLOR_BG_MAIN)));

    sheet += rule(frame_selector("Header"), QStringLiteral("background-color: %1;").arg(QLatin1String(COLOR_BG_HEADER)));
    sheet += rule(frame_selector("Main"), QStringLiteral("background-color: %1;").arg(QLatin1String(COLOR_BG_MAIN)));
    sheet += rule(frame_selector("Panel"), QStringLiteral("background-color: %1;").arg(QLatin1String(COLOR_BG_PANEL)));

    // Accent buttons put the main background colour on the accent; Ghost buttons put main text on
    // the soft accent.
    sheet += button_rules("Accent", COLOR_ACCENT, COLOR_BG_MAIN, COLOR_ACCENT_ACTIVE);
    sheet += button_rules("Ghost", COLOR_ACCENT_SOFT, COLOR_TEXT_MAIN, COLOR_GHOST_ACTIVE);

    // Sizes are in points: 9 for secondary text, 10 for main text, 16 for the header title.
    sheet += rule(label_selector("Status"), label_style(COLOR_BG_HEADER, COLOR_TEXT_MUTED, FONT_UI, 9));
    // The semibold family is a weight of its own; its fallbacks need the weight.
    sheet += rule(label_selector("HeaderTitle"), label_style(COLOR_BG_HEADER, COLOR_TEXT_MAIN, FONT_UI_SEMIBOLD, 16,
                                                             QStringLiteral(" font-weight: 600;")));
    sheet += rule(label_selector("HeaderSub"), label_style(COLOR_BG_HEADER, COLOR_TEXT_MUTED, FONT_UI, 9));
    sheet += rule(label_selector("Main"), label_style(COLOR_BG_MAIN, COLOR_TEXT_MAIN, FONT_UI, 10));
    sheet += rule(label_selector("Muted"), label_style(COLOR_BG_MAIN, COLOR_TEXT_MUTED, FONT_UI, 9));
    sheet += rule(label_selector("Link"), label_style(COLOR_BG_MAIN, COLOR_ACCENT, FONT_UI, 9,
                                                      QStringLiteral(" text-decoration: underline;")));

    // Plain widgets that are no named style.
    sheet += rule(QStringLiteral("QLabel#hero_label"),
                  QStringLiteral("background-color: %1;").arg(QLatin1String(COLOR_BG_HEADER)));
    // The comma makes one rule for both selectors: the banner frame and its label share the panel
    // background.
    sheet += rule(QStringLiteral("QFrame#banner_frame, QLabel#banner_label"),
                  QStringLiteral("background-color: %1;").arg(QLatin1String(COLOR_BG_PANEL)));
    // The console is the plain-text edit whose object name is output; it takes the mono colours
    // and the mono family at 10pt.
    sheet += rule(QStringLiteral("QPlainTextEdit#output"),
                  QStringLiteral("background-color: %1; color: %2; border: 0px; font-family: \"%3\"; font-size: 10pt;")
                      .arg(QLatin1String(COLOR_MONO_BG), QLatin1String(COLOR_MONO_FG), QLatin1String(FONT_MONO)));
    return sheet;
}

// Starts from the widget's current palette, so roles not set here keep their values; only this
// widget (and children that inherit its palette) changes, not the application.
void apply_dark_chrome(QWidget* widget) {
    const auto colour = [](const char* hex) { return QColor(QLatin1String(hex)); };
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour(COLOR_BG_PANEL));
    palette.setColor(QPalette::Base, colour(COLOR_MONO_BG));
    palette.setColor(QPalette::Button, colour(COLOR_ACCENT_SOFT));
    palette.setColor(QPalette::ButtonText, colour(COLOR_TEXT_MUTED));
    // Text and arrows are drawn muted, not in the main text colour.
    palette.setColor(QPalette::WindowText, colour(COLOR_TEXT_MUTED));
    palette.setColor(QPalette::Light, colour(COLOR_ACCENT_SOFT));
    palette.setColor(QPalette::Midlight, colour(COLOR_ACCENT_SOFT));
    palette.setColor(QPalette::Mid, colour(COLOR_BG_HEADER));
    palette.setColor(QPalette::Dark, colour(COLOR_BG_HEADER));
    palette.setColor(QPalette::Shadow, colour(COLOR_BG_MAIN));
    widget->setPalette(palette);
}

// The char* name creates a dynamic property holding a QString, which the attribute selectors in
// style_sheet compare against.
void set_frame_style(QWidget* frame, const char* name) { frame->setProperty(FRAME_STYLE_PROPERTY, QLatin1String(name)); }

void set_label_style(QWidget* label, const char* name) { label->setProperty(LABEL_STYLE_PROPERTY, QLatin1String(name)); }

void set_button_style(QWidget* button, const char* name) {
    button->setProperty(BUTTON_STYLE_PROPERTY, QLatin1String(name));
}

}  // namespace lumivex::gui
