// The library's gridding: the program's pipeline over an index of a contour
// set in memory, with the passes in memory or in a private work directory,
// whole or by ranges of grid lines.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/error.h"
#include "core/grid_settings.h"
#include "core/memory_budget.h"
#include "index/contour_index.h"
#include "kelvane/kelvane.h"
#include "kelvane_version.h"
#include "library/library_errors.h"
#include "library/settings_refusal.h"
#include "library/work_directory.h"
#include "pipeline/border.h"
#include "pipeline/combine.h"
#include "pipeline/engine.h"
#include "pipeline/labels.h"
#include "pipeline/latitude_pass.h"
#include "pipeline/longitude_pass.h"
#include "pipeline/pass_store.h"
#include "pipeline/pipeline_state.h"
#include "pipeline/relax.h"
#include "pipeline/relax_pass.h"
#include "pipeline/run_report.h"
#include "pipeline/vrt_sidecar.h"

namespace kelvane {

// GridMemory fills the caller's arrays directly and no value is translated on the way out, so the
// public constant must equal the one the pipeline writes.
static_assert(nodata == MISSING_DATA_VALUE);
// Only the sizes are compared here; SampleArray copies z and distance by name, so it does not rest
// on the order of the fields.
static_assert(sizeof(PassSample) == sizeof(NodeSample));

const char* library_version() {
  return KELVANE_VERSION;
}

namespace {

// Throws and never returns, so callers go on as if the condition held. It throws the library's
// Error itself, which lets the range and border checks call it outside as_library_error.
[[noreturn]] void refuse(const std::string& problem) {
  throw Error::framed(ErrorKind::settings, problem);
}

// A number as a refusal shows it: "nan", "inf", "-inf", or its shortest
// decimal form.
std::string number_text(float v) {
  // NaN has to be tested before the sign: v > 0 is false for it, so it would otherwise be shown as
  // "-inf".
  if (!std::isfinite(v)) return std::isnan(v) ? "nan" : v > 0 ? "inf" : "-inf";
  // The shortest text that reads back as the same float, so 0.1f gives "0.1" and not its longer
  // double expansion. Such a text takes well under 32 characters. to_chars writes no terminating
  // zero, hence the string built from the two ends.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return std::string(text, end);
}

// The grid's settings from the description, refused as the program refuses
// them; a flexibility outside 0 to 1, of which the program only warns, is
// refused as well, unless the description is the program's reading that
// warned of it.
GridSettings settings_of(const GridSpec& spec) {
  // The problem text quotes the numbers of the spec as the caller gave them, while the checks run
  // on the settings made from them. An empty text means that no problem was found.
  const GridSettings s = make_grid_settings(spec.north, spec.west, spec.dlat, spec.dlon, spec.rows,
                                            spec.cols, spec.flex);
  const std::string problem = settings_problem(s,
                                               {{{"north", number_text(spec.north)},
                                                 {"west", number_text(spec.west)},
                                                 {"dlat", number_text(spec.dlat)},
                                                 {"dlon", number_text(spec.dlon)},
                                                 {"flex", number_text(spec.flex)}}},
                                               spec.coordinates == Coordinates::planar);
  if (!problem.empty()) refuse(problem);
  // Tested after the other settings, so a spec with several problems is refused for one of those
  // first.
  if (flexibility_outside_range(s.flex) && !spec.flexibility_warned)
    refuse(flexibility_problem(number_text(s.flex)));
  return s;
}

// The scan of the contour values, as the program scans the attribute file:
// the range into s and the attribute step returned.
int32_t scan_values(const ContourSet& contours, GridSettings& s) {
  // Without a line there is no value to take a range from, so an empty set is refused before the
  // scan and not given a made-up range.
  if (contours.line_count() == 0)
    throw Error(ErrorKind::data_set, "No contour value: the contour set holds no line.\n");
  AttributeScan scan;
  for (size_t k = 0; k < contours.line_count(); ++k) scan.add(contours.value(k));
  return scan.finish(s);
}

// The set as the index takes it: lines in order, their points line after line.
ContourData data_of(const ContourSet& contours) {
  // Checked before anything is allocated. The limit is what lets the casts to int32_t of
  // first_vertex and vertex_count below hold their values.
  if (contours.total_points() > size_t(INT32_MAX))
    throw Error(ErrorKind::data_set,
                "The contour set holds " + std::to_string(contours.total_points()) +
                    " points; a set holds " + std::to_string(INT32_MAX) + " at most.\n");
  ContourData data;
  data.lines.resize(contours.line_count());
  data.vertices.reserve(contours.total_points());
  for (size_t k = 0; k < contours.line_count(); ++k) {
    // The box is copied from the contour set and not worked out again from the points.
    const LineBox& b = contours.box(k);
    ContourDataLine& line = data.lines[k];
    line.attribute = contours.value(k);
    line.lon_min = b.lon_min;
    line.lon_max = b.lon_max;
    line.lat_min = b.lat_min;
    line.lat_max = b.lat_max;
    // Must be read before this line's points are appended, while the size is still the count of
    // all earlier points. Lines of 3 and 5 points get first_vertex 0 and 3, and the vertices end
    // at 8.
    line.first_vertex = int32_t(data.vertices.size());
    line.vertex_count = int32_t(contours.point_count(k));
    for (size_t j = 0; j < contours.point_count(k); ++j)
      data.vertices.push_back({contours.points(k)[j].lat, contours.points(k)[j].lon});
  }
  return data;
}

// The plan of a run of the spec: its threads held at the machine's cores,
// the passes in memory when they fit its budget.
RunPlan plan_of(const GridSettings& s, const GridSpec& spec) {
  PlanRequest request;
  request.threads = spec.threads;
  // A budget of 0 or less in the spec counts as not given and leaves the choice to the
  // environment.
  request.memory_budget =
      spec.memory_budget > 0 ? spec.memory_budget : memory_budget_from_environment();
  request.buffer_within_budget = true;
  request.private_work_directory = true;
  request.work_directory = spec.work_directory;
  return plan_run(s, request);
}

// The pipeline's observer for a caller's progress function: the run's
// stages are given parts of the way from 0 to 1 by their work, and the
// function is called at their starts and then as the rate of Progress says.
class ProgressReport final : public PipelineObserver {
 public:
  // whole: the stages of a whole run; otherwise the one stage of a part.
  ProgressReport(const Progress& function, bool whole) : function_(function), whole_(whole) {}

  // The border has no share of its own in the way from 0 to 1. It is reported at position_, the
  // last fraction reached, so that the caller sees the stage change without the fraction moving
  // back.
  void phase(Phase p) override {
    if (p == Phase::making_border) report(position_, Stage::border, true);
  }

  // Sets the part of the way that the following progress calls fill. The stage is recognised by
  // its text, so the two names must match what the pipeline passes; any other name is taken as
  // combining.
  void progress_begin(const char* stage, int64_t total) override {
    const std::string name = stage;
    stage_ = name == "longitude lines"  ? Stage::longitude_lines
             : name == "latitude lines" ? Stage::latitude_lines
                                        : Stage::combining;
    // The two passes evaluate every node, the combination only adds them up.
    if (!whole_)
      base_ = 0.0, end_ = 1.0;
    else if (stage_ == Stage::longitude_lines)
      base_ = 0.0, end_ = 0.48;
    else if (stage_ == Stage::latitude_lines)
      base_ = 0.48, end_ = 0.96;
    else
      base_ = 0.96, end_ = 1.0;
    // At least 1, because progress divides by it and a stage may have nothing to do.
    total_ = std::max<int64_t>(total, 1);
    report(base_, stage_, true);
  }

  // Maps the work done within a stage into the stage's part of the way. With the latitude lines of
  // a whole run half done, that is 0.48 + 0.48 * 0.5 = 0.72. A finished stage reports end_ itself,
  // free of the rounding of that sum.
  void progress(int64_t done) override {
    const double part = double(done) / double(total_);
    report(done >= total_ ? end_ : base_ + (end_ - base_) * part, stage_, false);
  }

  // Called after the work has returned, so that the last fraction is exactly 1. If the last stage
  // already reported 1, report drops the repeat. The caller's function can still stop the run at
  // this point, and then no result is returned.
  void end() { report(1.0, stage_, true); }

 private:
  // Every report passes through here. The position is kept even when no call follows, as phase
  // reads it later. Without a function nothing more is done.
  void report(double fraction, Stage stage, bool always) {
    position_ = fraction;
    if (!function_) return;
    const auto now = std::chrono::steady_clock::now();
    // Before the first call reported_ and reported_stage_ hold 0 and border, which a real first
    // report may equal; called_ keeps that one from being dropped as a repeat.
    if (called_ && fraction == reported_ && stage == reported_stage_) return;
    // A report is held back only when both limits hold: it is less than 0.01 further on and less
    // than 100 ms have passed since the last call. From 0.500, a report of 0.505 waits unless 100
    // ms are over, while 0.52 goes out at once. The start of a stage passes always as true and
    // skips this.
    if (!always && fraction - reported_ < 0.01 &&
        now - reported_at_ < std::chrono::milliseconds(100))
      return;
    called_ = true;
    reported_ = fraction;
    reported_stage_ = stage;
    reported_at_ = now;
    // A false answer stops the run by an exception, which unwinds through the pipeline. What the
    // function itself throws takes the same way.
    if (!function_(fraction, stage)) throw cancelled();
  }

  // The same text that as_library_error gives a stop without text, so the caller reads one message
  // whichever of the two raised it.
  static Error cancelled() {
    return Error::framed(ErrorKind::cancelled, "The run was stopped by its progress function.");
  }

  // Held by value: several callers pass a temporary {}, which is gone once the constructor's
  // statement ends.
  Progress function_;
  bool whole_;
  Stage stage_ = Stage::border;
  bool called_ = false;
  Stage reported_stage_ = Stage::border;
  double base_ = 0.0, end_ = 1.0, position_ = 0.0, reported_ = 0.0;
  int64_t total_ = 1;
  std::chrono::steady_clock::time_point reported_at_ = std::chrono::steady_clock::now();
};

// A caller's array of pass samples as a store: written into, or read from.
class SampleArray final : public PassStore {
 public:
  // A store works in one direction. Made from a writable array it has no samples to read, so read
  // returns 0; made from a const array and a count it has no out_, so write must not be called on
  // it.
  explicit SampleArray(PassSample* records) : out_(records) {}
  SampleArray(const PassSample* records, size_t count) : in_(records), count_(count) {}

  // Puts samples at their own index in the array, so blocks may come in any order. There is no
  // count to check against: the caller's array must have room up to first + count.
  void write(int64_t first, const NodeSample* samples, size_t count) override {
    for (size_t k = 0; k < count; ++k)
      out_[size_t(first) + k] = {samples[k].z, samples[k].distance};
  }
  // Reads on from where the last call ended, so a store can be read through once. Of 10 samples,
  // calls for 4 return 4, 4, 2 and then 0.
  size_t read(NodeSample* out, size_t count) override {
    const size_t n = std::min(count, count_ - next_);
    for (size_t k = 0; k < n; ++k) out[k] = {in_[next_ + k].z, in_[next_ + k].distance};
    next_ += n;
    return n;
  }
  std::string name() const override { return "memory"; }

 private:
  PassSample* out_ = nullptr;
  const PassSample* in_ = nullptr;
  size_t count_ = 0;
  size_t next_ = 0;
};

// Entry i belongs to grid line i of the direction concerned. This is used when the spec asks for a
// border; otherwise the callers pass an empty BorderTable{}.
BorderTable table_of(const std::vector<LineEnds>& ends) {
  BorderTable t{true, std::vector<BorderEntries>(ends.size())};
  for (size_t i = 0; i < ends.size(); ++i) t.records[i] = {ends[i].start, ends[i].end};
  return t;
}

// The inverse of table_of, in the same order, so what longitude_border or latitude_border returns
// can be handed back to the passes as it is.
std::vector<LineEnds> ends_of(const BorderTable& t) {
  std::vector<LineEnds> ends(t.records.size());
  for (size_t i = 0; i < ends.size(); ++i) ends[i] = {t.records[i].first, t.records[i].second};
  return ends;
}

// Ranges are half open, and an empty one passes. For 10 lines, 0 to 10 and 3 to 3 are accepted,
// while 5 to 4 and 0 to 11 are refused. Together the three tests also keep both ends from being
// negative, on which the casts of end - first to size_t rely.
void check_range(const char* what, int64_t first, int64_t end, int64_t lines) {
  if (first < 0 || first > end || end > lines)
    refuse(std::string("The ") + what + " " + std::to_string(first) + " to " + std::to_string(end) +
           " are not a range of the grid's " + std::to_string(lines) + " " + what + ".");
}

}  // namespace

// Merges the outcome of another range of rows into total by the pipeline's own rule. The two types
// order their fields differently: CombinedGrid has the count last, CombinedRows has it first. The
// conversions here rely on that order.
void add_rows(CombinedRows& total, const CombinedRows& next) {
  CombinedGrid t{total.max_z, total.min_z, total.nodes_without_value};
  add_combined_rows(t, CombinedGrid{next.max_z, next.min_z, next.nodes_without_value});
  total = {t.coincided, t.max_z, t.min_z};
}

// Filled by the constructor and only read afterwards: what changes during a call lives in that
// call's PipelineState. The state points at index, so the Impl must outlive the call.
struct Gridding::Impl {
  GridSpec spec;
  GridSettings s;
  GridOptions options;
  RunPlan plan;  // made once, for every call
  ContourIndex index;
  double median_segment = 1.0;  // for the relaxation

  // A state for one call, with its own scratch, node buffer and observer.
  void start(PipelineState& st, PipelineObserver& observer, size_t buffer_nodes) const {
    start_pipeline_state(st, s, options, observer, nullptr, &index, plan.threads, buffer_nodes);
    st.median_segment = median_segment;
  }

  // The border must have one entry for each grid line of the whole grid, even when only a range of
  // lines is computed. When the spec asks for no border, the vector is ignored whatever its size.
  void check_border(const std::vector<LineEnds>& border, int64_t lines, const char* what) const {
    if (spec.border && int64_t(border.size()) != lines)
      refuse("The border holds " + std::to_string(border.size()) + " entries for the grid's " +
             std::to_string(lines) + " " + what + ".");
  }
};

Gridding::Gridding(const ContourSet& contours, const GridSpec& spec) {
  impl_ = as_library_error([&] {
    auto impl = std::make_unique<Impl>();
    Impl& g = *impl;
    g.spec = spec;
    // The settings and counts are checked before the contours are read, so a bad spec is refused
    // without the cost of copying and indexing them.
    g.s = settings_of(spec);
    if (spec.max_crossings < 0)
      refuse("The limit of crossings per grid line is " + std::to_string(spec.max_crossings) +
             "; it is a count, or 0 for none.");
    if (spec.relax_iterations < 0)
      refuse("The relaxation's steps are " + std::to_string(spec.relax_iterations) +
             "; they are a count, or 0 for none.");
    // This also writes the range of the values into g.s, so it has to come before the plan and the
    // median, which are given g.s.
    g.options.attribute_step = scan_values(contours, g.s);
    g.options.spline_border = spec.border ? 1 : 0;
    g.options.IsoV = spec.clamp ? 1 : 0;
    g.options.exact_positions = spec.exact_positions;
    g.options.max_crossings = spec.max_crossings;
    g.options.relax_iterations = spec.relax_iterations;
    g.options.planar = spec.coordinates == Coordinates::planar;
    g.plan = plan_of(g.s, spec);
    // A full copy of the contours: the Gridding keeps no reference to the caller's set, which may
    // go away after construction.
    ContourData data = data_of(contours);
    // Must be measured before the data is moved into the index below. Without relaxation the
    // median stays at 1.
    if (g.options.relax_iterations > 0)
      g.median_segment = median_segment_in_spacings(data, g.s, g.options.planar);
    g.index = build_contour_index(std::move(data), g.plan.threads);
    return impl;
  });
}

Gridding::~Gridding() = default;
// The Impl stays at its address when a Gridding is moved. The one moved from is left without an
// Impl, so it can only be assigned to or destroyed.
Gridding::Gridding(Gridding&&) noexcept = default;
Gridding& Gridding::operator=(Gridding&&) noexcept = default;

const GridSpec& Gridding::spec() const {
  return impl_->spec;
}
int Gridding::threads() const {
  return impl_->plan.threads;
}
float Gridding::data_max_z() const {
  return impl_->s.max_z;
}
float Gridding::data_min_z() const {
  return impl_->s.min_z;
}

// Runs all stages in one call, with progress from 0 to 1 over the whole. Each call has its own
// stores and state, and the index is shared by all of them.
GridResult Gridding::run(const Progress& progress) const {
  return as_library_error([&] {
    const Impl& g = *impl_;
    const GridSettings& s = g.s;
    // Each factor is widened before the product, which could pass the range of int32_t on a large
    // grid.
    const size_t nodes = size_t(s.nlat) * size_t(s.nlon);
    GridResult result;
    result.rows = s.nlat;
    result.cols = s.nlon;
    result.values.resize(nodes);
    result.image.resize(nodes);
    result.data_max_z = s.max_z;
    result.data_min_z = s.min_z;
    result.geotransform = grid_geotransform(s);

    // The passes in memory when they fit the budget, else in work files in a
    // private directory, in chunks of the columns the budget holds.
    const RunPlan& plan = g.plan;
    result.used_work_files = !plan.passes_in_memory;
    result.threads = plan.threads;
    std::unique_ptr<WorkDirectory> work;
    std::unique_ptr<PassStores> stores;
    if (plan.passes_in_memory) {
      stores = std::make_unique<PassStores>(s);
    } else {
      // Unlinked as soon as they are open: no ending of the process leaves them.
      work = std::make_unique<WorkDirectory>(plan.work_directory);
      const int longitude_fd = work->open_unlinked(longitude_work_file);
      const int latitude_fd = work->open_unlinked(latitude_work_file);
      // Removal has to follow both opens. On a POSIX system an unlinked file lives on until its
      // last descriptor is closed, so the passes still write and read through the two descriptors.
      work->remove();
      stores = std::make_unique<PassStores>(
          PassStores::WorkFile{work->file(longitude_work_file), longitude_fd},
          PassStores::WorkFile{work->file(latitude_work_file), latitude_fd});
    }

    ProgressReport report(progress, true);
    PipelineState st;
    g.start(st, report, plan.node_buffer_nodes);
    BorderFile border{nullptr, {}};
    // The engine writes straight into the result's vectors, so they must have their full size by
    // now and must not be resized before it returns.
    GridMemory out(result.values.data(), result.image.data());
    EngineOutputs outputs{stores->longitude(), stores->latitude(), out, border};
    const GridCounts counts = run_engine(st, outputs);
    result.longitude_violations = counts.longitude_violations;
    result.latitude_violations = counts.latitude_violations;
    result.nodes_without_value = counts.coincided_extrapolations;
    // The extremes of the finished grid, as against data_max_z and data_min_z, which come from the
    // contour values.
    result.max_z = counts.grid_max_z;
    result.min_z = counts.grid_min_z;
    report.end();
    return result;
  });
}

// Longitude lines end on the northern and southern edges, so their entries come from the latitude
// edges. There is one entry per longitude line, as longitude_lines expects. Without a border the
// result is empty, which check_border then accepts.
std::vector<LineEnds> Gridding::longitude_border() const {
  if (!impl_->spec.border) return {};
  return as_library_error([&] {
    ProgressReport report({}, false);
    PipelineState st;
    impl_->start(st, report, 1);
    BorderFile border{nullptr, {}};
    return ends_of(border_latitude_edges(st, border));
  });
}

// The counterpart for latitude lines, whose ends lie on the western and eastern edges: one entry
// per latitude line, for latitude_lines.
std::vector<LineEnds> Gridding::latitude_border() const {
  if (!impl_->spec.border) return {};
  return as_library_error([&] {
    ProgressReport report({}, false);
    PipelineState st;
    impl_->start(st, report, 1);
    BorderFile border{nullptr, {}};
    return ends_of(border_longitude_edges(st, border));
  });
}

// Computes the longitude pass for the lines first up to, but without, end. The samples go into
// out, and the violations returned are those of this range alone. Progress runs from 0 to 1 over
// this part.
int64_t Gridding::longitude_lines(int64_t first, int64_t end, const std::vector<LineEnds>& border,
                                  PassSample* out, const Progress& progress) const {
  const Impl& g = *impl_;
  check_range("longitude lines", first, end, g.s.nlon);
  g.check_border(border, g.s.nlon, "longitude lines");
  return as_library_error([&] {
    ProgressReport report(progress, false);
    PipelineState st;
    // The node buffer is cut to the range: 1000 rows by 4 lines ask for 4000 nodes, or the default
    // if that is smaller. An empty range would ask for 0 and gets 1.
    g.start(
        st, report,
        std::clamp(size_t(g.s.nlat) * size_t(end - first), size_t(1), default_node_buffer_nodes));
    SampleArray store(out);
    const int64_t violations =
        longitude_pass(st, g.spec.border ? table_of(border) : BorderTable{}, {first, end}, store);
    report.end();
    return violations;
  });
}

// Like longitude_lines, but for ranges of latitude lines and with the border entries of
// latitude_border.
int64_t Gridding::latitude_lines(int64_t first, int64_t end, const std::vector<LineEnds>& border,
                                 PassSample* out, const Progress& progress) const {
  const Impl& g = *impl_;
  check_range("latitude lines", first, end, g.s.nlat);
  g.check_border(border, g.s.nlat, "latitude lines");
  return as_library_error([&] {
    ProgressReport report(progress, false);
    PipelineState st;
    g.start(st, report, 1);
    SampleArray store(out);
    const int64_t violations =
        latitude_pass(st, g.spec.border ? table_of(border) : BorderTable{}, {first, end}, store);
    report.end();
    return violations;
  });
}

// Joins the samples of both passes for a range of rows into values and image. Both sample arrays
// cover just this range, beginning with row first and not with the grid's row 0: rows 10 to 14 of
// 200 columns take 800 samples from each.
CombinedRows Gridding::combine_rows(int64_t first, int64_t end, const PassSample* longitude,
                                    const PassSample* latitude, float* values,
                                    uint8_t* image) const {
  const Impl& g = *impl_;
  check_range("rows", first, end, g.s.nlat);
  return as_library_error([&] {
    ProgressReport report({}, false);
    PipelineState st;
    g.start(st, report, 1);
    const size_t nodes = size_t(end - first) * size_t(g.s.nlon);
    SampleArray a(longitude, nodes), b(latitude, nodes);
    GridMemory out(values, image);
    // The qualified name is needed: inside the class, the member combine_rows hides the pipeline's
    // function of that name.
    const CombinedGrid c = kelvane::combine_rows(st, {first, end}, a, b, out);
    return CombinedRows{c.coincided, c.max_z, c.min_z};
  });
}

// Zero or fewer steps need no halo, and relax_halo_rows is not asked about them.
int64_t relax_halo(int steps) {
  return steps > 0 ? relax_halo_rows(steps) : 0;
}

int64_t Gridding::relax_halo() const {
  return kelvane::relax_halo(impl_->options.relax_iterations);
}

// Relaxes a window of combined rows and writes out only the rows first to end within it. combined
// begins at row window_first and holds every row of the window. Both borders are needed in full,
// as the relaxation is given the ends of both kinds of lines.
CombinedRows Gridding::relax_rows(int64_t window_first, int64_t window_end, const float* combined,
                                  int64_t first, int64_t end,
                                  const std::vector<LineEnds>& longitude_border,
                                  const std::vector<LineEnds>& latitude_border, float* values,
                                  uint8_t* image) const {
  const Impl& g = *impl_;
  check_range("rows", window_first, window_end, g.s.nlat);
  check_range("rows", first, end, g.s.nlat);
  // Both ranges are valid in the grid by now; this holds the rows inside the window, so that the
  // offset into the relaxed rows below cannot become negative or run past the end.
  if (first < window_first || end > window_end)
    refuse("The rows " + std::to_string(first) + " to " + std::to_string(end) +
           " do not lie within the window of rows " + std::to_string(window_first) + " to " +
           std::to_string(window_end) + ".");
  g.check_border(longitude_border, g.s.nlon, "longitude lines");
  g.check_border(latitude_border, g.s.nlat, "latitude lines");
  return as_library_error([&] {
    ProgressReport report({}, false);
    PipelineState st;
    g.start(st, report, 1);
    const BorderTable lon = g.spec.border ? table_of(longitude_border) : BorderTable{};
    const BorderTable lat = g.spec.border ? table_of(latitude_border) : BorderTable{};
    // Without relaxation the window is copied as it is, so both cases go on with a vector of the
    // same shape.
    std::vector<float> relaxed =
        g.options.relax_iterations > 0
            ? relax_grid_rows(st, {window_first, window_end}, lon, lat, combined, st.median_segment,
                              g.options.relax_iterations)
            : std::vector<float>(combined,
                                 combined + size_t(window_end - window_first) * size_t(g.s.nlon));
    GridMemory out(values, image);
    const size_t cols = size_t(g.s.nlon);
    // Skips the window's rows before first. For a window of rows 90 to 130, rows 100 to 120 and
    // 360 columns, it starts 10 * 360 = 3600 values in and writes 7200.
    const CombinedGrid c = write_grid_values(
        st, relaxed.data() + size_t(first - window_first) * cols, size_t(end - first) * cols, out);
    // The count of nodes without value stays 0 here, as combine_rows already returns it for the
    // same rows.
    return CombinedRows{0, c.max_z, c.min_z};
  });
}

// Builds the index for one run and drops it afterwards. To call more than once on the same
// contours, keep a Gridding.
GridResult grid(const ContourSet& contours, const GridSpec& spec, const Progress& progress) {
  return Gridding(contours, spec).run(progress);
}

std::string grid_label(const GridSpec& spec, const std::string& input_name,
                       const std::string& output_name, float max_z, float min_z) {
  return as_library_error([&] {
    // Only the two names are set. The other options keep their defaults, whatever the spec says of
    // clamping, relaxation or the border.
    GridOptions options;
    options.input_name = input_name;
    options.output_name = output_name;
    return grid_label_text(settings_of(spec), options, max_z, min_z);
  });
}

// Needs no contours, and gives the same six numbers as the geotransform of a run's result, after
// the same checks of the spec.
std::array<double, 6> geotransform(const GridSpec& spec) {
  return as_library_error([&] { return grid_geotransform(settings_of(spec)); });
}

std::string image_label(const GridSpec& spec) {
  return as_library_error([&] { return image_label_text(settings_of(spec)); });
}

std::string vrt_sidecar(const GridSpec& spec, const std::string& output_name) {
  return vrt_sidecar(spec, output_name, 0);
}

std::string vrt_sidecar(const GridSpec& spec, const std::string& output_name, int decimals) {
  return as_library_error([&] {
    // The grid lies beside its .vrt, which names it by its last component.
    const size_t slash = output_name.find_last_of('/');
    // "maps/dem" becomes "dem", and the .vrt then names "dem.d32". A name without a slash is used
    // whole.
    const std::string file =
        slash == std::string::npos ? output_name : output_name.substr(slash + 1);
    return vrt_sidecar_text(settings_of(spec), file + ".d32", decimals);
  });
}

std::string run_report(int64_t longitude_violations, int64_t latitude_violations,
                       int64_t nodes_without_value) {
  return as_library_error([&] {
    return run_report_text(longitude_violations, latitude_violations, nodes_without_value);
  });
}

std::string relaxation_report(int steps) {
  return relaxation_report_text(steps);
}

}  // namespace kelvane
