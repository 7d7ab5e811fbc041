#pragma once
// Page pictures: after the report is complete, every page that has a finding
// with a rectangle is rendered once more, its findings outlined and numbered
// in report order, and saved beside an index of the numbers.
//
// Files in the folder:
//   page-{n}.png    the page (n counted from 1), fitting PICTURE_LONG_SIDE
//                   pixels on its long side, with a grey margin where
//                   off-page text needs one
//   findings.json   {"pages": {"n": {"file", "area": [x0,y0,x1,y1],
//                   "scale", "width", "height"}}, "findings": {"number":
//                   {"page", "kind", "class": "finding"|"notice",
//                   "rect": [x0,y0,x1,y1], "place": [x0,y0,x1,y1], "head",
//                   "text" (its first INDEX_TEXT_BYTES bytes)}}}
//                   area and rect in page points (y down), place in picture
//                   pixels; written last, so a folder with it is complete
// A page whose picture could not be made has no entry under "pages"; its
// findings are still listed.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "trevalo_pdf/geometry.h"

namespace lumivex {

/// How much of a finding's text the index keeps.
inline constexpr std::size_t INDEX_TEXT_BYTES = 200;
/// Only the first this many findings with a place are marked: a damaged or
/// generated document can have tens of thousands, and their index alone
/// would cost seconds of the worker's time and megabytes the window will
/// not read.
inline constexpr std::size_t MAX_PICTURE_MARKS = 1000;

/// One finding to mark: its number in report order, counted from 1.
struct PictureMark {
    int number = 0;
    int page = 0;  ///< counted from 1
    std::string kind;
    bool notice = false;  ///< an "INFO: " notice (orange) rather than a finding (red)
    Rect rect;            ///< page coordinates, finite
    std::string head;     ///< the report's head line of the finding
    std::string text;     ///< the document text concerned, when there is one
};

/// What became of the pictures.
struct PicturesOutcome {
    int pages_written = 0;
    int pages_failed = 0;
    int pages_skipped = 0;  ///< not started because the time budget ran out
    bool index_written = false;
};

/// Writes the pictures of `marks` (in report order) for the document at
/// `pdf_path` into the existing folder `dir`, then findings.json. A page
/// that cannot be rendered or saved is left out with a line on `diagnostics`;
/// no new page is started once `deadline` has passed; running out of memory
/// ends the pictures (the index is still written when possible). Never
/// throws for a failure of the document or the folder; std::bad_alloc from
/// our own containers passes.
PicturesOutcome write_page_pictures(const std::string& pdf_path, const std::vector<PictureMark>& marks,
                                    const std::filesystem::path& dir,
                                    std::chrono::steady_clock::time_point deadline, std::ostream& diagnostics);

}  // namespace lumivex
