/*
 * Turns placed findings into marks numbered in report order, counting those past the cap.
 */
#include "trevalo_pdf/picture_sink.h"

namespace lumivex {

void PictureMarkCollector::record(const Finding& finding) {
    // Updated before the placement check, so an unplaced record's head still labels the marks
    // after it.
    if (!finding.head.empty()) last_head_ = finding.head;
    if (finding.page < 1 || !finding.rect || !finding.rect->is_finite()) return;
    if (marks_.size() >= MAX_PICTURE_MARKS) {
        ++left_out_;
        return;
    }
    marks_.push_back(PictureMark{static_cast<int>(marks_.size()) + 1, finding.page, finding.kind,
                                 finding.record_class == RecordClass::notice, *finding.rect, last_head_,
                                 finding.text});
}

}  // namespace lumivex
