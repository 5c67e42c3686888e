// kelvane._kelvane.RunFiles: the files of one run of the program, claimed,
// written and put in place by the library (kelvane/run_files.h), for the
// front ends in Python that write the program's outputs (kelvane.distributed).
// Names come as file_name_of takes them and go back as strings with surrogate
// escapes for bytes that are not UTF-8; the refusals and failures are the
// library's Errors, raised as their kelvane.Error subclasses with the
// program's `text` and `note`.
#include "run_files_module.h"

#include <memory>
#include <string>
#include <vector>

#include "file_names.h"
#include "kelvane/run_files.h"

namespace py = pybind11;

namespace kelvane {

namespace {

py::str name_text(const std::string& name) {
  PyObject* o = PyUnicode_DecodeUTF8(name.data(), py::ssize_t(name.size()), "surrogateescape");
  if (!o) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(o);
}

// The bytes of a text to write: a str as UTF-8 with surrogate escapes back to
// their bytes, or bytes as they are.
std::string text_bytes(const py::handle& text) {
  if (PyUnicode_Check(text.ptr())) {
    PyObject* b = PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape");
    if (!b) throw py::error_already_set();
    return py::reinterpret_steal<py::bytes>(b).cast<std::string>();
  }
  return py::cast<py::bytes>(text).cast<std::string>();
}

// A run's files, given up at once by abandon() (or when the object goes):
// what was not committed is removed and the locks are released.
class PyRunFiles {
 public:
  explicit PyRunFiles(const RunFileRequest& request)
      : files_(std::make_unique<RunFiles>(request)) {}

  RunFiles& files() {
    if (!files_) throw py::value_error("the run's files are given up");
    return *files_;
  }
  bool open() const { return files_ != nullptr; }
  void abandon() { files_.reset(); }

 private:
  std::unique_ptr<RunFiles> files_;
};

}  // namespace

void bind_run_files(py::module_& m) {
  py::enum_<RunFile>(m, "RunFile")
      .value("longitude_work", RunFile::longitude_work)
      .value("latitude_work", RunFile::latitude_work)
      .value("border", RunFile::border)
      .value("image", RunFile::image)
      .value("image_label", RunFile::image_label)
      .value("grid", RunFile::grid)
      .value("grid_label", RunFile::grid_label)
      .value("sidecar", RunFile::sidecar)
      .value("picture", RunFile::picture);

  // RunFiles(output_name, image=True, inputs=()): the outputs <out>.d32,
  // .lbs, .vrt and with image temp.dat and temp.lbl, claimed; inputs are
  // (device, inode) pairs of the files the run reads.
  py::class_<PyRunFiles>(m, "RunFiles")
      .def(py::init([](const py::object& output_name, bool image, const py::iterable& inputs) {
             RunFileRequest request;
             request.output_name = file_name_of(output_name, "output_name");
             request.image = image;
             for (const py::handle id : inputs) {
               const auto pair = py::cast<py::tuple>(id);
               request.inputs.push_back({pair[0].cast<uint64_t>(), pair[1].cast<uint64_t>()});
             }
             return PyRunFiles(request);
           }),
           py::arg("output_name"), py::kw_only(), py::arg("image") = true,
           py::arg("inputs") = py::tuple())
      .def_property_readonly("open", &PyRunFiles::open)
      .def("writes", [](PyRunFiles& f, RunFile which) { return f.files().writes(which); })
      .def("name", [](PyRunFiles& f, RunFile which) { return name_text(f.files().name(which)); })
      .def("written_name",
           [](PyRunFiles& f, RunFile which) { return name_text(f.files().written_name(which)); })
      .def("identity",
           [](PyRunFiles& f, RunFile which) {
             const FileIdentity id = f.files().identity(which);
             return py::make_tuple(id.device, id.inode);
           })
      .def("resize",
           [](PyRunFiles& f, RunFile which, uint64_t bytes) {
             RunFiles& files = f.files();
             py::gil_scoped_release release;
             files.resize(which, bytes);
           })
      .def("write_text",
           [](PyRunFiles& f, RunFile which, const py::object& text) {
             RunFiles& files = f.files();
             const std::string bytes = text_bytes(text);
             py::gil_scoped_release release;
             files.write_text(which, bytes);
           })
      // The names are taken within this one call, with the signals held
      // back: a Python handler runs only once the unit is in place or
      // restored.
      .def("commit",
           [](PyRunFiles& f) {
             RunFiles& files = f.files();
             py::gil_scoped_release release;
             files.commit();
           })
      .def("abandon", &PyRunFiles::abandon);

  m.def("remove_unfinished_run_files", [] { remove_unfinished_run_files(); });
}

}  // namespace kelvane
