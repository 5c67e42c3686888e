// The exception types of the library's failures in the extension
// kelvane._kelvane: kelvane.Error and one subclass per ErrorKind, each also
// derived from the built-in exception that callers catch for such a failure
// (kelvane.SettingsError is a ValueError, kelvane.ResourcesError a
// MemoryError, ...).
#pragma once

#include <pybind11/pybind11.h>

#include "kelvane/error.h"

namespace kelvane {

// Makes kelvane.Error and its subclasses, and puts them into the module.
void add_error_types(pybind11::module_& m);

// The type raised for a failure of this kind: its subclass of kelvane.Error,
// or kelvane.Error itself for a kind without one.
PyObject* error_type_of(ErrorKind kind);

}  // namespace kelvane
