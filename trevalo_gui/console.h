#pragma once
// The console's text operations: plain text only (never rich text), each
// piece inserted with the colour of its tag. The console stays read-only for
// the user; these functions write through the document directly.

#include <QPlainTextEdit>
#include <QString>
#include <QTextCharFormat>
#include <string_view>

#include "trevalo_gui/console_tags.h"

namespace lumivex::gui {

/// The console widget. Its natural size is 80 columns by 24 lines of its
/// font, so the window opens with a console of that size.
class ConsoleView : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    QSize sizeHint() const override;
};

/// Makes `console` the window's console: read-only for the user but
/// selectable and copyable, wrapping at word boundaries, no undo history.
void configure_console(QPlainTextEdit* console);

/// The character format of a tag: the tag's colour for warn and hidden, no
/// colour of its own (the console's text colour) for none.
QTextCharFormat tag_format(ConsoleTag tag);

/// Inserts `text` at the end untagged, then shows the end.
void append_plain(QPlainTextEdit* console, const QString& text);

/// Inserts UTF-8 `text` at the end, each line with the format of its tag
/// (neighbouring lines with one tag in one insertion), then shows the end.
void append_tagged(QPlainTextEdit* console, std::string_view text);

/// Deletes the whole content.
void clear_console(QPlainTextEdit* console);

}  // namespace lumivex::gui
