// The program's file policy in the extension kelvane._kelvane: RunFile,
// RunFiles and remove_unfinished_run_files (kelvane/run_files.h).
#pragma once

#include <pybind11/pybind11.h>

namespace kelvane {

void bind_run_files(pybind11::module_& m);

}  // namespace kelvane
