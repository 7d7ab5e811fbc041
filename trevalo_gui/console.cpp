/*
 * Sets up the read-only console and writes text into it. configure_console prepares the widget
 * once. The append functions then insert at the document's end with an explicit format per piece
 * and scroll to the bottom. append_tagged takes its runs from tag_runs and batches their insertion
 * with repaints paused. ConsoleView only sizes the widget to 80 by 24 characters.
 */
#include "trevalo_gui/console.h"

#include <QColor>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include "trevalo_gui/theme.h"

namespace lumivex::gui {

namespace {

void scroll_to_end(QPlainTextEdit* console) {
    QScrollBar* bar = console->verticalScrollBar();
    bar->setValue(bar->maximum());
}

// Keeps repaints off while a long text goes in; the view repaints once after.
class UpdatesPaused {
public:
    // Remembers the earlier setting so that nested or already paused uses restore exactly what
    // they found.
    explicit UpdatesPaused(QPlainTextEdit* console) : console_(console), was_enabled_(console->updatesEnabled()) {
        console_->setUpdatesEnabled(false);
    }
    ~UpdatesPaused() { console_->setUpdatesEnabled(was_enabled_); }
    UpdatesPaused(const UpdatesPaused&) = delete;
    UpdatesPaused& operator=(const UpdatesPaused&) = delete;

private:
    QPlainTextEdit* console_;
    bool was_enabled_;
};

}  // namespace

QSize ConsoleView::sizeHint() const {
    constexpr int COLUMNS = 80;
    constexpr int LINES = 24;
    const QFontMetrics metrics(font());
    const int frame = 2 * frameWidth();
    // The width adds the scroll bar because configure_console keeps it always on. An 8 px '0'
    // gives 640 px of text plus margins, frame and bar.
    const int margins = 2 * static_cast<int>(document()->documentMargin());
    return {COLUMNS * metrics.horizontalAdvance(QLatin1Char('0')) + margins + frame +
                verticalScrollBar()->sizeHint().width(),
            LINES * metrics.lineSpacing() + margins + frame};
}

void configure_console(QPlainTextEdit* console) {
    console->setReadOnly(true);
    console->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    console->setUndoRedoEnabled(false);
    console->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    console->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    console->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    console->setFrameShape(QFrame::NoFrame);
    apply_dark_chrome(console->verticalScrollBar());
}

QTextCharFormat tag_format(ConsoleTag tag) {
    QTextCharFormat format;
    switch (tag) {
        case ConsoleTag::warn: format.setForeground(QColor(QLatin1String(COLOR_WARN_FG))); break;
        case ConsoleTag::hidden: format.setForeground(QColor(QLatin1String(COLOR_HIDDEN_FG))); break;
        case ConsoleTag::none: break;
    }
    return format;
}

void append_plain(QPlainTextEdit* console, const QString& text) {
    QTextCursor cursor(console->document());
    cursor.movePosition(QTextCursor::End);
    // The explicit plain format keeps the text from taking the colour of the last tagged run at
    // the end.
    cursor.insertText(text, tag_format(ConsoleTag::none));
    scroll_to_end(console);
}

void append_tagged(QPlainTextEdit* console, std::string_view text) {
    const std::vector<TaggedRun> runs = tag_runs(text);
    {
        UpdatesPaused paused(console);
        QTextCursor cursor(console->document());
        cursor.movePosition(QTextCursor::End);
        // One edit block makes the whole insertion a single document change instead of one per
        // run.
        cursor.beginEditBlock();
        // Indexed by the tag's integer value, so this order must match ConsoleTag's numbering.
        const QTextCharFormat formats[] = {tag_format(ConsoleTag::none), tag_format(ConsoleTag::warn),
                                           tag_format(ConsoleTag::hidden)};
        for (const TaggedRun& run : runs)
            cursor.insertText(QString::fromUtf8(run.text.data(), static_cast<qsizetype>(run.text.size())),
                              formats[static_cast<int>(run.tag)]);
        cursor.endEditBlock();
    }
    // Outside the inner block, so updates are back on before the scroll position is set.
    scroll_to_end(console);
}

void clear_console(QPlainTextEdit* console) { console->document()->clear(); }

}  // namespace lumivex::gui
