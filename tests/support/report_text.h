#pragma once
// Pieces of the worker's report that end-to-end tests put together.

#include <string>

namespace lumivex::test {

/// The document head for a file called `name`.
inline std::string report_head(const std::string& name) {
    return "--- Definitivní analýza souboru (správná metoda): " + name + " ---\n";
}

/// The empty line and head before page `n`.
inline std::string page_head(int n) { return "\n--- Analýza strany " + std::to_string(n) + " ---\n"; }

/// The closing lines of a report that found nothing.
inline const std::string CLEAN_END =
    "\n--------------------\nV dokumentu nebyl nalezen žádný skrytý nebo podezřelý text.\n";

}  // namespace lumivex::test
