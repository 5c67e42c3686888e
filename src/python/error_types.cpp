// The exception types of the library's failures in the extension
// kelvane._kelvane, for every part of it that raises them.
#include "error_types.h"

#include <iterator>

namespace py = pybind11;

namespace kelvane {

namespace {

// The exception types of the library's failures, kelvane.Error and one
// subclass per ErrorKind, each also derived from the built-in exception that
// callers catch for such a failure. They live as long as the process, as the
// module's own types do.
PyObject* error_type = nullptr;
PyObject* kind_types[int(ErrorKind::resources) + 1] = {};

struct KindType {
  ErrorKind kind;
  const char* kind_name;  // the attribute `kind` of the type
  const char* type_name;  // its name in the package
  PyObject* builtins[2];  // the built-in bases beside kelvane.Error
  const char* doc;
};

const KindType kind_type_list[] = {
    {ErrorKind::settings,
     "settings",
     "SettingsError",
     {PyExc_ValueError, nullptr},
     "Settings or names with which no grid can be made (a ValueError)."},
    {ErrorKind::busy,
     "busy",
     "BusyError",
     {PyExc_RuntimeError, nullptr},
     "Another run holds a file this run would write."},
    {ErrorKind::input_open,
     "input_open",
     "InputOpenError",
     {PyExc_OSError, PyExc_RuntimeError},
     "A file of the data set could not be opened (an OSError)."},
    {ErrorKind::data_set,
     "data_set",
     "DataSetError",
     {PyExc_RuntimeError, nullptr},
     "The data set's files disagree or hold no usable values."},
    {ErrorKind::too_many_crossings,
     "too_many_crossings",
     "TooManyCrossingsError",
     {PyExc_RuntimeError, nullptr},
     "A grid line crosses more contour lines than a line can hold."},
    {ErrorKind::spline,
     "spline",
     "SplineError",
     {PyExc_RuntimeError, nullptr},
     "The spline met two crossings at one position."},
    {ErrorKind::border,
     "border",
     "BorderError",
     {PyExc_RuntimeError, nullptr},
     "The spline border could not be made."},
    {ErrorKind::output,
     "output",
     "OutputError",
     {PyExc_OSError, PyExc_RuntimeError},
     "A work or output file could not be opened, written or read back (an OSError)."},
    {ErrorKind::display,
     "display",
     "DisplayError",
     {PyExc_RuntimeError, nullptr},
     "The progress display could not be started or saved."},
    {ErrorKind::cancelled,
     "cancelled",
     "Cancelled",
     {PyExc_RuntimeError, nullptr},
     "The progress callable returned False."},
    {ErrorKind::resources,
     "resources",
     "ResourcesError",
     {PyExc_MemoryError, PyExc_RuntimeError},
     "The system refused memory or threads (a MemoryError)."},
};

// Makes kelvane.Error and its subclasses, and puts them into the module.
}  // namespace

void add_error_types(py::module_& m) {
  error_type = PyErr_NewExceptionWithDoc(
      "kelvane.Error",
      "A failure of the library: the attribute `text` is the program's output for it, line "
      "feeds included, `kind` the kind of failure.",
      PyExc_Exception, nullptr);
  if (!error_type) throw py::error_already_set();
  m.attr("Error") = py::handle(error_type);
  for (const KindType& k : kind_type_list) {
    py::tuple bases = k.builtins[1]
                          ? py::make_tuple(py::handle(error_type), py::handle(k.builtins[0]),
                                           py::handle(k.builtins[1]))
                          : py::make_tuple(py::handle(error_type), py::handle(k.builtins[0]));
    py::dict attributes;
    attributes["kind"] = k.kind_name;
    const std::string name = std::string("kelvane.") + k.type_name;
    PyObject* type = PyErr_NewExceptionWithDoc(name.c_str(), k.doc, bases.ptr(), attributes.ptr());
    if (!type) throw py::error_already_set();
    kind_types[int(k.kind)] = type;
    m.attr(k.type_name) = py::handle(type);
  }
}

PyObject* error_type_of(ErrorKind kind) {
  const int k = int(kind);
  return k >= 0 && k < int(std::size(kind_types)) && kind_types[k] ? kind_types[k] : error_type;
}

}  // namespace kelvane
