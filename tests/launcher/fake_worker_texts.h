#pragma once
// Texts the fake worker writes, shared with the tests that check them.

#include <cstddef>
#include <string>
#include <string_view>

namespace fake_worker {

inline constexpr std::string_view kReportClean =
    "--- Analýza PDF: test.pdf ---\n"
    "--- Strana 1 ---\n"
    "\n"
    "--------------------\n"
    "V dokumentu nebyl nalezen žádný skrytý nebo podezřelý text.\n";

inline constexpr std::string_view kReportFound =
    "--- Analýza PDF: test.pdf ---\n"
    "--- Strana 1 ---\n"
    "[!] Neviditelný text (režim 3):\n"
    "    Text: 'tajné'\n"
    "\n"
    "--------------------\n";

inline constexpr std::string_view kReportPartial =
    "--- Analýza PDF: test.pdf ---\n"
    "--- Strana 1 ---\n";

inline constexpr std::string_view kDiagnostic = "Traceback: MemoryError při zpracování strany 1\n";

inline constexpr std::string_view kUsage =
    "Usage: lumivex [OPTIONS] pdf_path\n"
    "pdf_path is required\n";

inline constexpr std::string_view kWarning = "warning: poškozená tabulka xref, opraveno\n";

/// The block that the flooding modes repeat. Its length does not divide
/// 8 MiB, and the byte at 8 MiB is the second byte of "š".
inline constexpr std::string_view kFloodBlock = "Příliš žluťoučký kůň úpěl ďábelské ódy.\n";

/// The first `size` bytes of an endless repetition of kFloodBlock.
inline std::string flood_prefix(std::size_t size) {
    std::string text;
    text.reserve(size + kFloodBlock.size());
    while (text.size() < size) text.append(kFloodBlock);
    text.resize(size);
    return text;
}

/// Bytes the stderr-flood mode writes before its one line of report.
inline constexpr std::size_t kStderrFloodBytes = 10'000'000;

/// Bytes each stream gets in the both-streams mode (below the keep limit).
inline constexpr std::size_t kBothStreamsBytes = 3 * 1024 * 1024;

}  // namespace fake_worker
