// The extension module kelvane._kelvane: the library's contour sets, grids
// and parts of runs for numpy arrays. The package kelvane (python/kelvane)
// checks and shapes the arguments and wraps the results; this module takes
// them as flat arrays:
//   points  float32 (n, 2), latitude and longitude, every line's points in turn
//   starts  int64 (lines + 1), line k's points are points[starts[k]:starts[k + 1]]
//   values  int32 (lines), the lines' contour values
// The computations run without the GIL; the progress function takes it for
// its calls, which come on the calling thread.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <exception>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "error_types.h"
#include "file_names.h"
#include "kelvane/command_line.h"
#include "kelvane/kelvane.h"
#include "rules_module.h"
#include "run_files_module.h"

namespace py = pybind11;
using namespace kelvane;

namespace {

using FloatArray = py::array_t<float, py::array::c_style | py::array::forcecast>;
using Int32Array = py::array_t<int32_t, py::array::c_style | py::array::forcecast>;
using Int64Array = py::array_t<int64_t, py::array::c_style | py::array::forcecast>;

// An array that owns the vector's data, without a copy.
template <typename T>
py::array_t<T> array_of(std::vector<T>&& v, std::vector<py::ssize_t> shape) {
  auto* held = new std::vector<T>(std::move(v));
  py::capsule owner(held, [](void* p) { delete static_cast<std::vector<T>*>(p); });
  return py::array_t<T>(shape, held->data(), owner);
}

const char* stage_name(Stage stage) {
  switch (stage) {
    case Stage::border:
      return "border";
    case Stage::longitude_lines:
      return "longitude lines";
    case Stage::latitude_lines:
      return "latitude lines";
    case Stage::combining:
      return "combining";
  }
  return "";
}

// The caller's progress callable (or None), and the Python exception that
// stopped the run: Ctrl-C's KeyboardInterrupt, or one the callable raised.
// Every call checks for signals, so Ctrl-C stops a run without a callable.
class PythonProgress {
 public:
  explicit PythonProgress(py::object callable) : callable_(std::move(callable)) {}
  ~PythonProgress() {
    Py_XDECREF(type_);
    Py_XDECREF(value_);
    Py_XDECREF(traceback_);
  }
  PythonProgress(const PythonProgress&) = delete;
  PythonProgress& operator=(const PythonProgress&) = delete;

  // The library's progress function; called without the GIL.
  Progress function() {
    return [this](double fraction, Stage stage) { return call(fraction, stage); };
  }

  // With the GIL: sets the exception that stopped the run as the current
  // Python error; false when none did.
  bool restore_error() {
    if (!type_) return false;
    PyErr_Restore(type_, value_, traceback_);
    type_ = value_ = traceback_ = nullptr;
    return true;
  }

 private:
  bool call(double fraction, Stage stage) {
    py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() != 0) return keep_error();
    if (callable_.is_none()) return true;
    PyObject* answer = PyObject_CallFunction(callable_.ptr(), "ds", fraction, stage_name(stage));
    if (!answer) return keep_error();
    // None (a callable that returns nothing) goes on; False stops.
    const int go_on = answer == Py_None ? 1 : PyObject_IsTrue(answer);
    Py_DECREF(answer);
    if (go_on < 0) return keep_error();
    return go_on != 0;
  }

  bool keep_error() {
    PyErr_Fetch(&type_, &value_, &traceback_);
    return false;
  }

  py::object callable_;
  PyObject* type_ = nullptr;
  PyObject* value_ = nullptr;
  PyObject* traceback_ = nullptr;
};

// A Python string of the library's text, whatever bytes a file name in it
// holds.
PyObject* text_object(const std::string& text) {
  return PyUnicode_DecodeUTF8(text.data(), py::ssize_t(text.size()), "surrogateescape");
}

py::object text(const std::string& t) {
  PyObject* o = text_object(t);
  if (!o) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(o);
}

py::list texts(const std::vector<std::string>& lines) {
  py::list l;
  for (const std::string& line : lines) l.append(text(line));
  return l;
}

// Sets the Python exception of a library failure: the exception that
// stopped a cancelled run, else the type of its kind (kelvane.SettingsError,
// a ValueError, for settings that cannot make a grid; kelvane.ResourcesError,
// a MemoryError, for memory the system refuses, ...); the message is the
// program's, the attribute `text` the program's output for it, with its line
// feeds, and `note` the further line for standard error ("" for none). The
// one translation of the library's failures.
void set_python_error(const Error& e, PythonProgress* progress) {
  if (e.kind() == ErrorKind::cancelled && progress && progress->restore_error()) return;
  PyObject* type = error_type_of(e.kind());
  PyObject* message = text_object(e.what());
  PyObject* text = message ? text_object(e.text()) : nullptr;
  PyObject* note = text ? text_object(e.note()) : nullptr;
  PyObject* exception = note ? PyObject_CallOneArg(type, message) : nullptr;
  if (exception && PyObject_SetAttrString(exception, "text", text) == 0 &&
      PyObject_SetAttrString(exception, "note", note) == 0)
    PyErr_SetObject(type, exception);
  Py_XDECREF(exception);
  Py_XDECREF(note);
  Py_XDECREF(text);
  Py_XDECREF(message);
}

[[noreturn]] void raise(const Error& e, PythonProgress* progress) {
  set_python_error(e, progress);
  throw py::error_already_set();
}

// Runs f without the GIL, turning a library failure into its exception.
template <typename F>
auto without_gil(PythonProgress* progress, F&& f) {
  try {
    py::gil_scoped_release release;
    return f();
  } catch (const Error& e) {
    raise(e, progress);
  }
}

ContourSet contour_set(const FloatArray& points, const Int64Array& starts,
                       const Int32Array& values) {
  const size_t lines = size_t(values.size());
  if (points.ndim() != 2 || points.shape(1) != 2 || starts.ndim() != 1 ||
      size_t(starts.size()) != lines + 1)
    throw py::value_error("the contour arrays do not fit together");
  const auto* p = reinterpret_cast<const LatLon*>(points.data());
  const int64_t* s = starts.data();
  const int32_t* v = values.data();
  const int64_t total = int64_t(points.shape(0));
  for (size_t k = 0; k < lines; ++k)
    if (s[k] < 0 || s[k] > s[k + 1] || s[k + 1] > total)
      throw py::value_error("the contour arrays do not fit together");
  return without_gil(nullptr, [&] {
    ContourSet set;
    for (size_t k = 0; k < lines; ++k) set.add_line(v[k], p + s[k], size_t(s[k + 1] - s[k]));
    return set;
  });
}

GridSpec grid_spec(float north, float west, float dlat, float dlon, int32_t rows, int32_t cols,
                   float flex, bool border, bool clamp, bool exact_positions, int threads,
                   int32_t max_crossings = 0, int relax_iterations = 0,
                   bool flexibility_warned = false) {
  GridSpec spec;
  spec.north = north;
  spec.west = west;
  spec.dlat = dlat;
  spec.dlon = dlon;
  spec.rows = rows;
  spec.cols = cols;
  spec.flex = flex;
  spec.border = border;
  spec.clamp = clamp;
  spec.exact_positions = exact_positions;
  spec.threads = threads;
  spec.max_crossings = max_crossings;
  spec.relax_iterations = relax_iterations;
  spec.flexibility_warned = flexibility_warned;
  return spec;
}

py::dict result_dict(GridResult&& r) {
  py::dict d;
  const std::vector<py::ssize_t> shape{r.rows, r.cols};
  d["values"] = array_of(std::move(r.values), shape);
  d["image"] = array_of(std::move(r.image), shape);
  d["rows"] = r.rows;
  d["cols"] = r.cols;
  d["longitude_violations"] = r.longitude_violations;
  d["latitude_violations"] = r.latitude_violations;
  d["nodes_without_value"] = r.nodes_without_value;
  d["max_z"] = r.max_z;
  d["min_z"] = r.min_z;
  d["data_max_z"] = r.data_max_z;
  d["data_min_z"] = r.data_min_z;
  const auto& g = r.geotransform;
  d["geotransform"] = py::make_tuple(g[0], g[1], g[2], g[3], g[4], g[5]);
  d["used_work_files"] = r.used_work_files;
  d["threads"] = r.threads;
  return d;
}

py::tuple rows_tuple(const CombinedRows& c) {
  return py::make_tuple(c.nodes_without_value, c.max_z, c.min_z);
}

CombinedRows rows_of(const py::tuple& t) {
  if (t.size() != 3) throw py::value_error("a combination's counts are three numbers");
  return {t[0].cast<int64_t>(), t[1].cast<float>(), t[2].cast<float>()};
}

std::vector<LineEnds> border_of(const py::object& border, size_t lines) {
  if (border.is_none()) return {};
  const FloatArray a = FloatArray::ensure(border);
  if (!a || a.ndim() != 2 || a.shape(1) != 2 || size_t(a.shape(0)) != lines)
    throw py::value_error("the border is an array of shape (" + std::to_string(lines) +
                          ", 2), from longitude_border() or latitude_border()");
  std::vector<LineEnds> ends(lines);
  for (size_t i = 0; i < lines; ++i) ends[i] = {a.at(i, 0), a.at(i, 1)};
  return ends;
}

py::object border_array(std::vector<LineEnds>&& ends) {
  if (ends.empty()) return py::none();
  std::vector<float> flat;
  flat.reserve(2 * ends.size());
  for (const LineEnds& e : ends) {
    flat.push_back(e.start);
    flat.push_back(e.end);
  }
  const py::ssize_t n = py::ssize_t(ends.size());
  return array_of(std::move(flat), {n, 2});
}

// A sample is a (z, distance) pair of float32: an array of samples is, as it
// lies in memory, a float32 array of shape (rows, cols, 2).
static_assert(sizeof(PassSample) == 2 * sizeof(float) && offsetof(PassSample, distance) == 4);

// The samples as a float32 (rows, cols, 2) array that owns them, without a copy.
py::array_t<float> samples_array(std::vector<PassSample>&& samples, py::ssize_t rows,
                                 py::ssize_t cols) {
  auto* held = new std::vector<PassSample>(std::move(samples));
  py::capsule owner(held, [](void* p) { delete static_cast<std::vector<PassSample>*>(p); });
  return py::array_t<float>({rows, cols, py::ssize_t(2)}, reinterpret_cast<float*>(held->data()),
                            owner);
}

// Samples handed back to the combination: float32 (rows, cols, 2), read in
// place (a copy only when the array is of another type or layout).
FloatArray samples_of(const py::object& o, py::ssize_t rows, py::ssize_t cols) {
  FloatArray a = FloatArray::ensure(o);
  if (!a || a.ndim() != 3 || a.shape(0) != rows || a.shape(1) != cols || a.shape(2) != 2)
    throw py::value_error("the pass samples are an array of shape (" + std::to_string(rows) + ", " +
                          std::to_string(cols) + ", 2)");
  return a;
}

const PassSample* samples_in(const FloatArray& a) {
  return reinterpret_cast<const PassSample*>(a.data());
}

class PyGridding {
 public:
  PyGridding(const FloatArray& points, const Int64Array& starts, const Int32Array& values,
             float north, float west, float dlat, float dlon, int32_t rows, int32_t cols,
             float flex, bool border, bool clamp, bool exact_positions, int threads,
             int32_t max_crossings, int relax_iterations, bool flexibility_warned,
             bool planar = false) {
    ContourSet set = contour_set(points, starts, values);
    GridSpec spec =
        grid_spec(north, west, dlat, dlon, rows, cols, flex, border, clamp, exact_positions,
                  threads, max_crossings, relax_iterations, flexibility_warned);
    if (planar) spec.coordinates = Coordinates::planar;
    gridding_ = without_gil(nullptr, [&] { return std::make_unique<Gridding>(set, spec); });
  }

  int threads() const { return gridding_->threads(); }
  float data_max_z() const { return gridding_->data_max_z(); }
  float data_min_z() const { return gridding_->data_min_z(); }

  py::dict run(py::object progress) {
    PythonProgress p(std::move(progress));
    return result_dict(without_gil(&p, [&] { return gridding_->run(p.function()); }));
  }

  py::object longitude_border() {
    return border_array(without_gil(nullptr, [&] { return gridding_->longitude_border(); }));
  }
  py::object latitude_border() {
    return border_array(without_gil(nullptr, [&] { return gridding_->latitude_border(); }));
  }

  py::tuple longitude_lines(int64_t first, int64_t end, py::object border, py::object progress) {
    const GridSpec& spec = gridding_->spec();
    const std::vector<LineEnds> ends = border_of(border, size_t(spec.cols));
    PythonProgress p(std::move(progress));
    const int64_t width = std::max<int64_t>(end - first, 0);
    std::vector<PassSample> out(size_t(spec.rows) * size_t(width));
    const int64_t violations = without_gil(
        &p, [&] { return gridding_->longitude_lines(first, end, ends, out.data(), p.function()); });
    return py::make_tuple(samples_array(std::move(out), spec.rows, width), violations);
  }

  py::tuple latitude_lines(int64_t first, int64_t end, py::object border, py::object progress) {
    const GridSpec& spec = gridding_->spec();
    const std::vector<LineEnds> ends = border_of(border, size_t(spec.rows));
    PythonProgress p(std::move(progress));
    const int64_t height = std::max<int64_t>(end - first, 0);
    std::vector<PassSample> out(size_t(height) * size_t(spec.cols));
    const int64_t violations = without_gil(
        &p, [&] { return gridding_->latitude_lines(first, end, ends, out.data(), p.function()); });
    return py::make_tuple(samples_array(std::move(out), height, spec.cols), violations);
  }

  py::tuple combine_rows(int64_t first, int64_t end, py::object longitude, py::object latitude) {
    const GridSpec& spec = gridding_->spec();
    const int64_t height = std::max<int64_t>(end - first, 0);
    const FloatArray a = samples_of(longitude, height, spec.cols);
    const FloatArray b = samples_of(latitude, height, spec.cols);
    const size_t nodes = size_t(height) * size_t(spec.cols);
    std::vector<float> values(nodes);
    std::vector<uint8_t> image(nodes);
    const CombinedRows c = without_gil(nullptr, [&] {
      return gridding_->combine_rows(first, end, samples_in(a), samples_in(b), values.data(),
                                     image.data());
    });
    return py::make_tuple(array_of(std::move(values), {height, spec.cols}),
                          array_of(std::move(image), {height, spec.cols}), rows_tuple(c));
  }

  int64_t relax_halo() const { return gridding_->relax_halo(); }

  py::tuple relax_rows(int64_t window_first, int64_t window_end, const FloatArray& combined,
                       int64_t first, int64_t end, py::object longitude_border,
                       py::object latitude_border) {
    const GridSpec& spec = gridding_->spec();
    const int64_t window = std::max<int64_t>(window_end - window_first, 0);
    if (combined.ndim() != 2 || combined.shape(0) != window || combined.shape(1) != spec.cols)
      throw Error::framed(ErrorKind::settings, "The combined rows are not an array of " +
                                                   std::to_string(window) + " x " +
                                                   std::to_string(spec.cols) + " values.");
    const std::vector<LineEnds> lon = border_of(longitude_border, size_t(spec.cols));
    const std::vector<LineEnds> lat = border_of(latitude_border, size_t(spec.rows));
    const int64_t height = std::max<int64_t>(end - first, 0);
    const size_t nodes = size_t(height) * size_t(spec.cols);
    std::vector<float> values(nodes);
    std::vector<uint8_t> image(nodes);
    const CombinedRows c = without_gil(nullptr, [&] {
      return gridding_->relax_rows(window_first, window_end, combined.data(), first, end, lon, lat,
                                   values.data(), image.data());
    });
    return py::make_tuple(array_of(std::move(values), {height, spec.cols}),
                          array_of(std::move(image), {height, spec.cols}), rows_tuple(c));
  }

 private:
  std::unique_ptr<Gridding> gridding_;
};

}  // namespace

PYBIND11_MODULE(_kelvane, m) {
  m.doc() = "The kelvane library for numpy arrays; use the package kelvane.";
  m.attr("__version__") = library_version();
  m.attr("NODATA") = nodata;
  add_error_types(m);
  // A library failure, or memory that the module's own arrays cannot get,
  // that reaches the module's edge by another way than raise().
  py::register_exception_translator([](std::exception_ptr failure) {
    try {
      if (failure) std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
      set_python_error(out_of_memory(), nullptr);
    } catch (const Error& e) {
      set_python_error(e, nullptr);
    }
  });

  m.def("grid",
        [](const FloatArray& points, const Int64Array& starts, const Int32Array& values,
           float north, float west, float dlat, float dlon, int32_t rows, int32_t cols, float flex,
           bool border, bool clamp, bool exact_positions, int threads, int32_t max_crossings,
           int relax_iterations, bool flexibility_warned, py::object progress, bool planar) {
          PyGridding g(points, starts, values, north, west, dlat, dlon, rows, cols, flex, border,
                       clamp, exact_positions, threads, max_crossings, relax_iterations,
                       flexibility_warned, planar);
          return g.run(std::move(progress));
        });

  m.def("relax_halo", [](int steps) { return relax_halo(steps); });
  m.def("relaxation_report", [](int steps) { return relaxation_report(steps); });

  m.def("read_dataset", [](const py::object& name_object) {
    const std::string name = file_name_of(name_object);
    const ContourSet set = without_gil(nullptr, [&] { return read_contour_set(name); });
    py::list lines;
    std::vector<int32_t> values(set.line_count());
    for (size_t k = 0; k < set.line_count(); ++k) {
      const size_t n = set.point_count(k);
      std::vector<float> flat(2 * n);
      for (size_t j = 0; j < n; ++j) {
        flat[2 * j] = set.points(k)[j].lat;
        flat[2 * j + 1] = set.points(k)[j].lon;
      }
      lines.append(array_of(std::move(flat), {py::ssize_t(n), 2}));
      values[k] = set.value(k);
    }
    return py::make_tuple(lines, array_of(std::move(values), {py::ssize_t(set.line_count())}));
  });

  m.def("write_dataset", [](const py::object& name_object, const FloatArray& points,
                            const Int64Array& starts, const Int32Array& values) {
    const std::string name = file_name_of(name_object);
    const ContourSet set = contour_set(points, starts, values);
    without_gil(nullptr, [&] { write_contour_set(name, set); });
  });

  m.def("add_rows", [](const py::tuple& total, const py::tuple& next) {
    CombinedRows t = rows_of(total);
    add_rows(t, rows_of(next));
    return rows_tuple(t);
  });

  // The texts beside a grid written in parts: the grid's settings as for
  // Gridding (north, west, dlat, dlon, rows, cols, flex, and last
  // flexibility_warned).
  // The names as for the data set functions; the texts come back as strings
  // with surrogate escapes for bytes that are not UTF-8.
  m.def(
      "grid_label", [](float north, float west, float dlat, float dlon, int32_t rows, int32_t cols,
                       float flex, const py::object& input_name, const py::object& output_name,
                       float max_z, float min_z, bool flexibility_warned) {
        const GridSpec spec = grid_spec(north, west, dlat, dlon, rows, cols, flex, false, true,
                                        false, 1, 0, 0, flexibility_warned);
        const std::string in = file_name_of(input_name), out = file_name_of(output_name);
        return text(without_gil(nullptr, [&] { return grid_label(spec, in, out, max_z, min_z); }));
      });
  m.def("geotransform",
        [](float north, float west, float dlat, float dlon, int32_t rows, int32_t cols) {
          const GridSpec spec = grid_spec(north, west, dlat, dlon, rows, cols, 0.5f, false, true,
                                          false, 1, 0, 0, false);
          const std::array<double, 6> g = without_gil(nullptr, [&] { return geotransform(spec); });
          return py::make_tuple(g[0], g[1], g[2], g[3], g[4], g[5]);
        });
  m.def("image_label", [](float north, float west, float dlat, float dlon, int32_t rows,
                          int32_t cols, float flex, bool flexibility_warned) {
    const GridSpec spec = grid_spec(north, west, dlat, dlon, rows, cols, flex, false, true, false,
                                    1, 0, 0, flexibility_warned);
    return without_gil(nullptr, [&] { return image_label(spec); });
  });
  // decimals: those of a data set of decimal elevations (rules.data_set_decimals),
  // whose scale the .vrt then carries; 0 for none.
  m.def(
      "vrt_sidecar",
      [](float north, float west, float dlat, float dlon, int32_t rows, int32_t cols, float flex,
         const py::object& output_name, int decimals, bool flexibility_warned) {
        const GridSpec spec = grid_spec(north, west, dlat, dlon, rows, cols, flex, false, true,
                                        false, 1, 0, 0, flexibility_warned);
        const std::string out = file_name_of(output_name);
        return text(without_gil(nullptr, [&] { return vrt_sidecar(spec, out, decimals); }));
      },
      py::arg("north"), py::arg("west"), py::arg("dlat"), py::arg("dlon"), py::arg("rows"),
      py::arg("cols"), py::arg("flex"), py::arg("output_name"), py::arg("decimals") = 0,
      py::arg("flexibility_warned") = false);
  // The program's warnings for a grid: the drift of stepped positions and a
  // grid without any value (lines without "kelvane: ").
  m.def("drift_warnings", [](float north, float west, float dlat, float dlon, int32_t rows,
                             int32_t cols, bool exact_positions) {
    const GridSpec spec =
        grid_spec(north, west, dlat, dlon, rows, cols, 0.5f, false, true, exact_positions, 1);
    return texts(without_gil(nullptr, [&] { return drift_warnings(spec); }));
  });
  m.def("no_value_warning",
        [](float max_z, float min_z) { return text(no_value_warning(max_z, min_z)); });
  m.def("run_report",
        [](int64_t longitude_violations, int64_t latitude_violations, int64_t nodes_without_value) {
          return run_report(longitude_violations, latitude_violations, nodes_without_value);
        });

  // The program's command line: words as names, texts back as strings with
  // surrogate escapes for bytes that are not UTF-8.
  m.def("parse_command_line", [](const py::iterable& words) {
    std::vector<std::string> args;
    for (const py::handle w : words) args.push_back(file_name_of(w, "argument"));
    const CommandLine c = without_gil(nullptr, [&] { return parse_command_line(args); });
    py::dict spec;
    spec["north"] = c.spec.north;
    spec["west"] = c.spec.west;
    spec["dlat"] = c.spec.dlat;
    spec["dlon"] = c.spec.dlon;
    spec["rows"] = c.spec.rows;
    spec["cols"] = c.spec.cols;
    spec["flex"] = c.spec.flex;
    spec["border"] = c.spec.border;
    spec["clamp"] = c.spec.clamp;
    spec["exact_positions"] = c.spec.exact_positions;
    spec["relax"] = c.spec.relax_iterations;
    spec["flexibility_warned"] = c.spec.flexibility_warned;
    py::dict d;
    d["input_name"] = text(c.input_name);
    d["output_name"] = text(c.output_name);
    d["spec"] = spec;
    d["save_picture"] = c.save_picture;
    d["acknowledgements"] = text(c.acknowledgements);
    d["summary"] = text(c.summary);
    d["argument_warnings"] = texts(c.warnings);
    d["drift_warnings"] = texts(c.drift_warnings);
    d["problems"] = texts(c.problems);
    return d;
  });

  m.def("raster_format_refusal",
        [](const std::string& driver, const std::string& create, const std::string& create_copy,
           const std::string& creation_data_types) {
          return raster_format_refusal({driver, create, create_copy, creation_data_types});
        });

  py::class_<PyGridding>(m, "Gridding")
      .def(py::init<const FloatArray&, const Int64Array&, const Int32Array&, float, float, float,
                    float, int32_t, int32_t, float, bool, bool, bool, int, int32_t, int, bool>())
      .def_property_readonly("threads", &PyGridding::threads)
      .def_property_readonly("data_max_z", &PyGridding::data_max_z)
      .def_property_readonly("data_min_z", &PyGridding::data_min_z)
      .def("run", &PyGridding::run)
      .def("longitude_border", &PyGridding::longitude_border)
      .def("latitude_border", &PyGridding::latitude_border)
      .def("longitude_lines", &PyGridding::longitude_lines)
      .def("latitude_lines", &PyGridding::latitude_lines)
      .def("combine_rows", &PyGridding::combine_rows)
      .def_property_readonly("relax_halo", &PyGridding::relax_halo)
      .def("relax_rows", &PyGridding::relax_rows);
  bind_rules(m);
  bind_run_files(m);
}
