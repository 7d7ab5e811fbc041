#include "trevalo_pdf/worker_main.h"

namespace lumivex {

int _worker_main(const std::vector<std::string>&) { return kStatusClean; }

void _set_memory_limit(std::optional<long long>) {}

}  // namespace lumivex
