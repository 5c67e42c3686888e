// The submodule rules of the extension kelvane._kelvane.
#pragma once

#include <pybind11/pybind11.h>

namespace kelvane {

void bind_rules(pybind11::module_& parent);

}  // namespace kelvane
