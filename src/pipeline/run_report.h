// The end of the progress display and the run report: the exit banner, a
// key, the text screen, the warning block of violation and coincided counts,
// then the closing of the data files and the removal of the pass work files.
#pragma once

#include "pipeline/pipeline_state.h"

namespace kelvane {

// The warning block for the three counters ("" when all are 0).
std::string run_report_text(int32_t longitude_violations, int32_t latitude_violations,
                            int32_t coincided_extrapolations);

// Shows the exit banner (saving the screen as <out>.png with "/p"), waits for
// a key, returns to text, prints the report, and closes and removes the work
// files and closes the outputs; a failure to flush an output ends the run.
void print_run_report(PipelineState& st);

}  // namespace kelvane
