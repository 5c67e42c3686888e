// How much memory a run may give its two passes. A run whose passes fit is
// computed in memory and never creates the pass work files; a larger one goes
// through work files. Both roads give the same bytes.
#pragma once

#include <cstdint>

#include "core/grid_settings.h"

namespace kelvane {

// KELVANE_MEMORY_BUDGET when it is a whole number of bytes (0: always the
// work files), otherwise half of the machine's physical memory.
uint64_t memory_budget_from_environment();

// Bytes the two passes of grid s take in memory: two node samples a node.
uint64_t pass_memory_bytes(const GridSettings& s);

// True when the two passes of s fit the budget.
bool passes_fit_in_memory(const GridSettings& s, uint64_t budget);

}  // namespace kelvane
