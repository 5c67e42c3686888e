/*
 * Encodes a Python name with os.fsencode and checks the resulting bytes, calling Python
 * throughout, so the caller must hold the GIL.
 */
#include "file_names.h"

#include "error_types.h"

namespace py = pybind11;

namespace kelvane {

std::string file_name_of(const py::handle& name, const char* what) {
  const std::string bytes = py::module_::import("os").attr("fsencode")(name).cast<std::string>();
  if (bytes.find('\0') != std::string::npos) {
    // repr writes the NUL of a str or bytes as \x00, so c_str() below passes the message whole.
    const std::string message = std::string("the ") + what + " " +
                                py::repr(name).cast<std::string>() +
                                " holds a NUL character, which no file name can hold";
    PyErr_SetString(error_type_of(ErrorKind::settings), message.c_str());
    // Picks up the pending Python error, which must therefore be set first.
    throw py::error_already_set();
  }
  return bytes;
}

}  // namespace kelvane
