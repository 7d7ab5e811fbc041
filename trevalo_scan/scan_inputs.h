#pragma once
// Which files a scan checks: the PDFs under the paths it is given.

#include <istream>
#include <string>
#include <vector>

namespace lumivex::scan {

/// The files to check and what went wrong while finding them.
struct ScanInputs {
    std::vector<std::string> files;     ///< in the order found; each folder's entries sorted by name
    std::vector<std::string> problems;  ///< one Czech message per path that gave nothing (unreadable, missing, no PDF)
};

/// True when the name ends in ".pdf" in any letter case.
bool has_pdf_extension(const std::string& name);

/// Adds what `path` names: a file as it is (named files are checked whatever
/// their name), a folder as every *.pdf file below it, at any depth. Links to
/// files are followed; links to folders inside a folder are not, so a loop
/// of links cannot make the walk endless. A path that cannot be read, a
/// folder that cannot be listed and a folder without any PDF each add a
/// problem; the rest of the walk goes on.
void collect_path(const std::string& path, ScanInputs& inputs);

/// Reads one path per line (LF or CR LF; empty lines skipped). Throws
/// std::runtime_error when the stream fails while reading.
std::vector<std::string> read_path_list(std::istream& in);

}  // namespace lumivex::scan
