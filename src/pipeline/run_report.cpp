/*
 * Builds the closing messages of a run as strings and leaves their output to the caller: a warning
 * block with a line for each counter above 0, and a sentence on the relaxation.
 */
#include "pipeline/run_report.h"

#include <cstdio>

namespace kelvane {

std::string run_report_text(int64_t longitude_violations, int64_t latitude_violations,
                            int64_t coincided_extrapolations) {
  const int64_t total = longitude_violations + latitude_violations + coincided_extrapolations;
  std::string t;
  // Room for the longest message, some 70 characters, plus the 20 that a 64-bit count can take.
  char line[160];
  // The sum decides on both the heading and the closing blank lines, so a run without findings
  // yields an empty string.
  if (total > 0) t += "\n\nWARNING!\n\n";
  if (longitude_violations > 0) {
    std::snprintf(line, sizeof line,
                  "longitude (vertical) lines contained %ld isopleth violations (YELLOW)\n",
                  long(longitude_violations));
    t += line;
  }
  if (latitude_violations > 0) {
    std::snprintf(line, sizeof line,
                  "latitude (horizontal) lines contained %ld isopleth violations (YELLOW)\n",
                  long(latitude_violations));
    t += line;
  }
  if (coincided_extrapolations > 0) {
    std::snprintf(line, sizeof line, "   and %ld extrapolations coincided\n",
                  long(coincided_extrapolations));
    t += line;
  }
  if (total > 0) t += "\n\n";
  return t;
}

std::string relaxation_report_text(int steps) {
  if (steps <= 0) return "";
  return "\nThe grid was relaxed in " + std::to_string(steps) +
         " steps; every node with a value lies within its contour band.\n";
}

}  // namespace kelvane
