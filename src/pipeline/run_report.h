// The run report: the warning block of violation and coincided counts that
// ends the progress display on the text screen.
#pragma once

#include <cstdint>
#include <string>

namespace kelvane {

// The warning block for the three counters ("" when all are 0).
std::string run_report_text(int64_t longitude_violations, int64_t latitude_violations,
                            int64_t coincided_extrapolations);

// The line after it that says the grid was relaxed, and in how many steps;
// "" for none.
std::string relaxation_report_text(int steps);

}  // namespace kelvane
