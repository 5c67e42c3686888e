#include "pipeline/run_report.h"

#include <cstdio>

#include "display/display.h"
#include "platform/console.h"
#include "app/run_end.h"

namespace kelvane {

std::string run_report_text(int32_t longitude_violations, int32_t latitude_violations,
                            int32_t coincided_extrapolations) {
  const int64_t total =
      int64_t(longitude_violations) + latitude_violations + coincided_extrapolations;
  std::string t;
  char line[160];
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

namespace {

// Closes an output file, ending the run when its data cannot be stored.
void close_output(FileHandle& f, const std::string& name) {
  if (f && std::fclose(f.release()) != 0) fatal_exit("Could not write to '" + name + "'");
}

}  // namespace

void print_run_report(PipelineState& st) {
  show_banner(Banner::hit_any_key);
  if (st.values->save_picture) {
    const std::string picture = st.values->output_name + ".png";
    if (!save_screen_picture(picture)) fatal_exit("Could not write to '" + picture + "'.");
  }
  wait_key();
  restore_text_screen();
  progress_clear();
  std::fputs(
      run_report_text(st.longitude_violations, st.latitude_violations, st.coincided_extrapolations)
          .c_str(),
      stdout);
  st.temp1.reset();
  std::remove(longitude_work_file);
  st.temp2.reset();
  std::remove(latitude_work_file);
  close_output(st.grid, st.values->output_name + ".d32");
  close_output(st.image, image_file);
}

}  // namespace kelvane
