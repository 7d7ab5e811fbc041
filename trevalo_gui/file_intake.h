#pragma once
// Files that reach the window without its dialog: a path on the command line
// (`lumivex FILE.pdf`, also how a file manager opens a PDF with Lumivex) and
// a file dropped on the window. Either becomes the chosen file exactly as a
// choice in the dialog does; a check still starts only when the user starts
// it.

#include <QString>
#include <QStringList>
#include <optional>

class QMimeData;

namespace lumivex::gui {

class LumivexApp;

/// The console line for a path that names no file (missing, or a folder).
QString missing_file_line(const QString& path);
QString folder_line(const QString& path);
/// The console line for command-line arguments after the first, which are
/// left unused (one check takes one file).
QString ignored_arguments_line(const QStringList& ignored);

/// Chooses the file named by the first of `arguments` (the window's command
/// line without the program name, Qt's own options already taken out), as an
/// absolute path. A path that does not exist or is a folder writes one line
/// into the console and changes nothing else; further arguments are left
/// unused, with one line that says so. No argument: nothing happens.
void choose_from_arguments(LumivexApp& window, const QStringList& arguments);

/// The one local file a drag carries, or nothing when it carries no URL,
/// several, a non-local one or a folder.
std::optional<QString> dragged_file(const QMimeData* data);

/// Lets the window (and every part of it that takes no drops of its own, the
/// read-only console included) take one dropped local file as the chosen
/// file. Drops are refused while "Vybrat PDF…" is disabled, that is while a
/// check runs.
void accept_file_drops(LumivexApp& window);

}  // namespace lumivex::gui
