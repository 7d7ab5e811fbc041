/*
 * Writes each sink event as Czech report lines through Report. It flushes at early errors,
 * document and page starts, checkpoints and the document's end. Records are written but stay in
 * the buffer until the next of these flushes.
 */
#include "trevalo_pdf/text_report.h"

#include <string>

namespace lumivex {

void TextReport::early_error(std::string_view message) {
    report_.line(message);
    report_.flush();
}

void TextReport::document_started(std::string_view file_name) {
    report_.line("--- Definitivní analýza souboru (správná metoda): " + std::string(file_name) + " ---");
    report_.flush();
}

void TextReport::page_started(int page_num) {
    report_.line("\n--- Analýza strany " + std::to_string(page_num) + " ---");
    report_.flush();
}

void TextReport::record(const Finding& finding) {
    // A finding with an empty head writes only its details, so it reads as a continuation of the
    // one before. gap_before prefixes a line break, which leaves an empty line above the head.
    if (!finding.head.empty()) report_.line(finding.gap_before ? "\n" + finding.head : finding.head);
    for (const std::string& detail : finding.details) report_.line(detail);
}

void TextReport::document_finished(bool found) {
    report_.line("\n--------------------");
    if (!found) report_.line("V dokumentu nebyl nalezen žádný skrytý nebo podezřelý text.");
    report_.flush();
}

void TextReport::checkpoint() { report_.flush(); }

}  // namespace lumivex
