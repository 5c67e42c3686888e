// Progress on standard error the way GDAL's command-line programs show it:
// a label, then "0...10...20...30...40...50...60...70...80...90...100 - done."
// filled in as the work goes.
#pragma once

#include <string>

namespace kelvane {

class TermProgress {
 public:
  // Shows nothing at all when not shown.
  TermProgress(const std::string& label, bool shown);
  ~TermProgress();
  TermProgress(const TermProgress&) = delete;
  TermProgress& operator=(const TermProgress&) = delete;

  // Prints the marks up to fraction (0 to 1) that are not printed yet.
  void update(double fraction);
  // Prints the rest of the marks and " - done.", once.
  void finish();

  // A GDALProgressFunc that updates the TermProgress that arg points to;
  // always asks the work to go on.
  static int gdal_callback(double complete, const char* message, void* arg);

 private:
  bool shown_;
  bool started_ = false;
  bool finished_ = false;
  int ticks_ = -1;  // the last of the 40 marks printed (0: "0", 4: "10", ...)
  std::string label_;
};

}  // namespace kelvane
