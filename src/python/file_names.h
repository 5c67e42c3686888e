// File names from Python, one conversion for every function of the extension
// that takes a name.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace kelvane {

// The name as the library takes it: str, bytes or os.PathLike encoded as
// os.fsencode encodes them (surrogate escapes back to their bytes). A NUL,
// which no file name holds, raises kelvane.SettingsError naming the name as
// `what` ("name", "argument").
std::string file_name_of(const pybind11::handle& name, const char* what = "name");

}  // namespace kelvane
