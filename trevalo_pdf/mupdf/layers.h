#pragma once
// Optional-content layers as MuPDF's interpreter applies them.

#include <vector>

#include "trevalo_pdf/mupdf/document.h"

namespace lumivex::mu {

/// The number of layers MuPDF's layer interface knows (0 for other formats
/// and for documents without optional content).
int count_layers(const Document& doc);

/// Switches every layer on while it lives and restores each one's state
/// when it dies, so a page interpreted meanwhile shows all its content.
class AllLayersOn {
public:
    /// Throws PdfError or OutOfMemory; layers switched on before a failure
    /// are switched back.
    explicit AllLayersOn(const Document& doc);
    ~AllLayersOn();
    AllLayersOn(const AllLayersOn&) = delete;
    AllLayersOn& operator=(const AllLayersOn&) = delete;

private:
    void restore() noexcept;

    const Document& doc_;
    std::vector<int> switched_;  // layers that were off
};

}  // namespace lumivex::mu
