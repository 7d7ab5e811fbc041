#include "trevalo_pdf/launcher.h"

namespace lumivex {

std::string current_executable() { return {}; }

WorkerResult analyze_pdf_in_subprocess(const std::string&, int, std::optional<int>, const std::string&) {
    throw LaunchError("not built yet");
}

std::string compose_console_text(const WorkerResult&, int) { return {}; }

std::string compose_launch_error_text(const std::string&) { return {}; }

}  // namespace lumivex
