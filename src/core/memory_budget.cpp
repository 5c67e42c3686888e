/*
 * Decides whether both passes fit in memory, comparing the grid's size with a budget from the
 * environment or the machine.
 */
#include "core/memory_budget.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/work_files.h"

namespace kelvane {

uint64_t memory_budget_from_environment() {
  if (const char* v = std::getenv("KELVANE_MEMORY_BUDGET")) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long n = std::strtoull(v, &end, 10);
    // strtoull would wrap "-1" to a huge number, so a leading minus falls through to the default,
    // as do trailing characters and overflow.
    if (end != v && *end == '\0' && errno == 0 && v[0] != '-') return uint64_t(n);
  }
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
  // 1 GiB stands in when sysconf cannot tell.
  return pages > 0 && page > 0 ? uint64_t(pages) * uint64_t(page) / 2 : uint64_t(1) << 30;
}

uint64_t pass_memory_bytes(const GridSettings& s) {
  if (s.nlat <= 0 || s.nlon <= 0) return 0;
  return 2 * sizeof(NodeSample) * uint64_t(s.nlat) * uint64_t(s.nlon);
}

bool passes_fit_in_memory(const GridSettings& s, uint64_t budget) {
  return pass_memory_bytes(s) <= budget;
}

}  // namespace kelvane
