/*
 * Turns the paths a scan is given into files to check and Czech problem messages, both collected
 * in one ScanInputs that every step appends to. collect_path sorts each path into missing, folder
 * or file. Folders are walked by collect_folder, which recurses into real subfolders and keeps
 * only names that has_pdf_extension accepts. read_path_list supplies paths from a stream.
 */
#include "trevalo_scan/scan_inputs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace lumivex::scan {

namespace fs = std::filesystem;

namespace {

std::string problem(const std::string& path, const std::string& what) { return path + ": " + what; }

std::string reason(const std::error_code& error) { return error.message(); }

/// Adds every PDF below `folder`; returns how many it added.
std::size_t collect_folder(const fs::path& folder, ScanInputs& inputs) {
    std::error_code error;
    // The error_code overloads turn an unreadable folder into a problem message instead of an
    // exception that would end the whole walk.
    fs::directory_iterator it(folder, error);
    if (error) {
        inputs.problems.push_back(problem(folder.string(), "složku nelze číst (" + reason(error) + ")"));
        return 0;
    }
    std::vector<fs::directory_entry> entries;
    // Stops at the first entry that cannot be read; the entries read before it are still checked.
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        entries.push_back(*it);
    }
    if (error) {
        inputs.problems.push_back(problem(folder.string(), "složku nelze dočíst (" + reason(error) + ")"));
    }
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });

    std::size_t added = 0;
    for (const fs::directory_entry& entry : entries) {
        std::error_code status_error;
        // is_directory follows a link, so a link to a folder has both flags set and is skipped by
        // both branches, while a link to a file is taken like a file.
        const bool is_link = entry.is_symlink(status_error);
        const bool is_folder = entry.is_directory(status_error);
        if (is_folder && !is_link) {
            added += collect_folder(entry.path(), inputs);
        } else if (!is_folder && has_pdf_extension(entry.path().filename().string())) {
            inputs.files.push_back(entry.path().string());
            ++added;
        }
    }
    return added;
}

}  // namespace

bool has_pdf_extension(const std::string& name) {
    constexpr std::string_view PDF = ".pdf";
    // A name that is only ".pdf" is rejected as too short; "Report.PDF" passes because each of its
    // last four characters is lowercased before comparing.
    if (name.size() <= PDF.size()) return false;
    return std::equal(PDF.begin(), PDF.end(), name.end() - static_cast<std::ptrdiff_t>(PDF.size()),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

void collect_path(const std::string& path, ScanInputs& inputs) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // Only a non-existence error, or no error at all, reads as a missing path; any other error is
    // reported with its reason.
    if (error || !fs::exists(status)) {
        const std::string why = error && error != std::errc::no_such_file_or_directory
                                    ? "cestu nelze číst (" + reason(error) + ")"
                                    : "cesta neexistuje";
        inputs.problems.push_back(problem(path, why));
        return;
    }
    if (fs::is_directory(status)) {
        const std::size_t problems_before = inputs.problems.size();
        // The no-PDF message is added only when the walk added no file and reported nothing else,
        // so an unreadable folder gets one message, not two.
        if (collect_folder(path, inputs) == 0 && inputs.problems.size() == problems_before) {
            inputs.problems.push_back(problem(path, "ve složce není žádný soubor PDF"));
        }
        return;
    }
    inputs.files.push_back(path);
}

std::vector<std::string> read_path_list(std::istream& in) {
    std::vector<std::string> paths;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) paths.push_back(line);
    }
    // Reaching the end of the stream ends the loop normally; only a stream in the bad state counts
    // as a failure.
    if (in.bad()) throw std::runtime_error("čtení seznamu selhalo");
    return paths;
}

}  // namespace lumivex::scan
