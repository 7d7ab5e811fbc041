#pragma once
// Texts the fake worker writes, shared with the tests that check them.

#include <cstddef>
#include <string>
#include <string_view>

namespace fake_worker {

inline constexpr std::string_view REPORT_CLEAN =
    "--- Analýza PDF: test.pdf ---\n"
    "--- Strana 1 ---\n"
    "\n"
    "--------------------\n"
    "V dokumentu nebyl nalezen žádný skrytý nebo podezřelý text.\n";

inline constexpr std::string_view REPORT_FOUND =
    "--- Analýza PDF: test.pdf ---\n"
    "--- Strana 1 ---\n"
    "[!] Neviditelný text (režim 3):\n"
    "    Text: 'tajné'\n"
    "\n"
    "--------------------\n";

inline constexpr std::string_view REPORT_PARTIAL =
    "--- Analýza PDF: test.pdf ---\n"
    "--- Strana 1 ---\n";

inline constexpr std::string_view DIAGNOSTIC = "Traceback: MemoryError při zpracování strany 1\n";

inline constexpr std::string_view USAGE =
    "Usage: lumivex [OPTIONS] pdf_path\n"
    "pdf_path is required\n";

inline constexpr std::string_view WARNING = "warning: poškozená tabulka xref, opraveno\n";

/// Reports of a worker started with "--json": nothing found, two findings
/// and a notice, and a document that could not be opened.
inline constexpr std::string_view JSON_CLEAN =
    R"({"file":"a.pdf","verdict":"clean","pages_read":1,"findings":[],"notices":[],"errors":[],"omitted":{"findings":0,"notices":0,"errors":0}})"
    "\n";
inline constexpr std::string_view JSON_FOUND =
    R"({"file":"b.pdf","verdict":"suspicious","pages_read":1,)"
    R"("findings":[{"kind":"tiny_font"},{"kind":"covered"}],"notices":[{"kind":"metadata"}],"errors":[],"omitted":{"findings":0,"notices":0,"errors":0}})"
    "\n";
inline constexpr std::string_view JSON_ERROR =
    R"({"file":"c.pdf","verdict":"error","pages_read":0,"findings":[],"notices":[],)"
    R"("errors":[{"kind":"document_unreadable","message":"Chyba při otevírání PDF: cannot open file"}],"omitted":{"findings":0,"notices":0,"errors":0}})"
    "\n";

/// The block that the flooding modes repeat. Its length does not divide
/// 8 MiB, and the byte at 8 MiB is the second byte of "š".
inline constexpr std::string_view FLOOD_BLOCK = "Příliš žluťoučký kůň úpěl ďábelské ódy.\n";

/// The first `size` bytes of an endless repetition of FLOOD_BLOCK.
inline std::string flood_prefix(std::size_t size) {
    std::string text;
    text.reserve(size + FLOOD_BLOCK.size());
    while (text.size() < size) text.append(FLOOD_BLOCK);
    text.resize(size);
    return text;
}

/// Bytes the stderr-flood mode writes before its one line of report.
inline constexpr std::size_t STDERR_FLOOD_BYTES = 10'000'000;

/// Bytes each stream gets in the both-streams mode (below the keep limit).
inline constexpr std::size_t BOTH_STREAMS_BYTES = 3 * 1024 * 1024;

}  // namespace fake_worker
