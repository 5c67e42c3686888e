// The one failure of the computing core and of the library. Everything below
// the application reports a failure by throwing an Error: it carries the kind
// of failure and the exact text the program prints for it on standard output,
// so that the application can report it (and callers of the library can show
// it) without knowing where it came from. Nothing in the core prints or ends
// the process.
#pragma once

#include <stdexcept>
#include <string>

namespace kelvane {

enum class ErrorKind {
  settings,            // the grid's settings or output names cannot make a grid
  busy,                // another run holds a file this run would write
  input_open,          // a file of the data set could not be opened
  data_set,            // the data set's files are inconsistent or hold no usable values
  too_many_crossings,  // a grid line crosses more contour lines than a line can hold
  spline,              // the spline met two crossings at one position
  border,              // the spline border could not be made
  output,              // a work or output file could not be opened, written or read back
  display,             // the progress display could not be started or saved
  cancelled,           // the caller asked the run to stop (Esc, a closed window, a progress
                       // function of the library)
  resources,           // the system refused memory or threads
};

class Error : public std::runtime_error {
 public:
  // text is printed as it stands.
  Error(ErrorKind kind, std::string text)
      : std::runtime_error(trimmed(text)), kind_(kind), text_(std::move(text)) {}

  // The common form of a failure during the gridding run: the message between
  // one leading line feed and two trailing ones.
  static Error framed(ErrorKind kind, const std::string& message) {
    return Error(kind, "\n" + message + "\n\n");
  }

  ErrorKind kind() const { return kind_; }
  // A further line for standard error beside the text, such as the system's
  // reason for a failure to open a file; "" for none.
  const std::string& note() const { return note_; }
  void set_note(std::string note) { note_ = std::move(note); }
  // The exact text of standard output, line feeds included.
  const std::string& text() const { return text_; }
  // what(): the same text without the line feeds around it.

 private:
  static std::string trimmed(const std::string& text) {
    size_t first = 0, last = text.size();
    while (first < last && text[first] == '\n') ++first;
    while (last > first && text[last - 1] == '\n') --last;
    return std::string(text.begin() + long(first), text.begin() + long(last));
  }

  ErrorKind kind_;
  std::string text_;
  std::string note_;
};

// The failure of a run for which the system has not enough memory (every
// std::bad_alloc inside the library comes out as this Error).
inline Error out_of_memory() {
  return Error::framed(ErrorKind::resources, "Not enough memory to make the grid.");
}

}  // namespace kelvane
