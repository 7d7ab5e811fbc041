#pragma once
// The sink that lets page pictures follow the report: it keeps the findings
// that have a place on a page, numbered as the report lists them.

#include <string>
#include <string_view>
#include <vector>

#include "trevalo_pdf/findings.h"
#include "trevalo_pdf/page_pictures.h"

namespace lumivex {

/// Keeps every record that has a finite rectangle on a page, numbered from 1
/// in the order the report lists them, up to MAX_PICTURE_MARKS; the rest are
/// only counted.
class PictureMarkCollector : public FindingSink {
public:
    void early_error(std::string_view) override {}
    void document_started(std::string_view) override {}
    void page_started(int) override {}
    void record(const Finding& finding) override;
    void document_finished(bool) override {}

    const std::vector<PictureMark>& marks() const { return marks_; }
    std::size_t left_out() const { return left_out_; }

private:
    std::vector<PictureMark> marks_;
    std::size_t left_out_ = 0;
    std::string last_head_;  // a record without a head continues the one before
};

}  // namespace lumivex
