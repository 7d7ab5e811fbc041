#pragma once
// The one place that includes MuPDF's C headers.

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}
