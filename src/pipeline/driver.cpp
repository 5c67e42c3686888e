/*
 * Runs a gridding job in two steps that share a GridRun. compute_grid loads the contour data,
 * binds a pipeline state to it, sends the longitude and the latitude pass into one store each and
 * combines the two into the open outputs. finish_grid then closes those outputs, writes the small
 * text files and commits the whole set. It must come second, as it dereferences run.files and
 * prints the counted range into the grid label. Failures travel as exceptions, and no output takes
 * its final place before the commit at the very end.
 */
#include "pipeline/driver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/grid_positions.h"
#include "input/contour_loader.h"
#include "interp/contour_index.h"
#include "pipeline/border.h"
#include "pipeline/combine.h"
#include "pipeline/labels.h"
#include "pipeline/latitude_pass.h"
#include "pipeline/longitude_pass.h"
#include "pipeline/pass_store.h"
#include "pipeline/pipeline_state.h"
#include "pipeline/vrt_sidecar.h"

namespace kelvane {

namespace {

// Closes an output file, which fails when its data cannot be stored.
void close_output(FileHandle& f, const std::string& name) {
  // release() empties the handle first, so the stream is not closed a second time even when fclose
  // fails. fclose flushes what is still buffered, so a full disk may show up only here. An empty
  // handle counts as success.
  if (f && std::fclose(f.release()) != 0)
    throw Error::framed(ErrorKind::output, "Could not write to '" + name + "'");
}

// Writes a label or the sidecar into its claimed file.
void write_small_output(RunFiles& files, RunFile which, const std::string& text) {
  int e = 0;
  if (files.write_text(which, text, &e)) return;
  Error error = Error::framed(ErrorKind::output, "Could not write to '" + files.name(which) + "'.");
  // The message gives the output's name(), the note its written_name() with the system's reason
  // for the error number in e.
  error.set_note("could not write '" + files.written_name(which) + "': " + std::strerror(e));
  throw error;
}

}  // namespace

std::vector<FileIdentity> input_identities(const ContourFileSet& files) {
  std::vector<FileIdentity> ids;
  // A file that is not open is skipped, so the result can hold fewer than three identities and its
  // positions do not tell which file is which.
  for (std::FILE* f : {files.bin.get(), files.hdr.get(), files.atr.get()})
    if (f) ids.push_back(identity_of_descriptor(fileno(f)));
  return ids;
}

// With nlat 100 and nlon 50 the grid has 5000 nodes: a request of 0 becomes 4194304 and is cut to
// 5000, 30 is raised to the column of 100, and 250 stays 250, as nothing here rounds to whole
// columns.
size_t node_buffer_nodes(const GridSettings& s, size_t requested) {
  const size_t nodes = requested > 0 ? requested : default_node_buffer_nodes;
  const size_t column = size_t(s.nlat);
  const size_t grid = column * size_t(s.nlon);
  return std::max(column, std::min(nodes, grid));
}

void start_pipeline_state(PipelineState& st, const GridSettings& s, const GridOptions& options,
                          PipelineObserver& observer, ContourFileSet* files,
                          const ContourIndex* index, int threads, size_t buffer_nodes) {
  st.s = s;
  st.options = &options;
  st.observer = &observer;
  st.latitudes = row_latitudes(s, options.exact_positions);
  st.longitudes = column_longitudes(s, options.exact_positions);
  st.node_buffer.resize(node_buffer_nodes(s, buffer_nodes));
  st.lines.s = s;
  // The lambda holds the observer by reference, so the observer must outlive st.
  st.lines.source = {files, index, [&observer] { return observer.stop_requested(); }};
  st.lines.tolerance = float(options.attribute_step);
  st.lines.iso_v = options.IsoV;
  // st.lines points into st itself from here on; copying or moving st afterwards would leave the
  // new object's lines reading the old one's positions.
  st.lines.max_crossings = options.max_crossings;
  st.lines.latitudes = &st.latitudes;
  st.lines.longitudes = &st.longitudes;
  // Without an index the thread count asked for is ignored. A count of 0 or less becomes 1, so
  // there is at least one scratch entry.
  st.threads = index ? std::max(1, threads) : 1;
  st.scratch.resize(size_t(st.threads));
}

void compute_grid(const GridSettings& s, const GridOptions& options, const PipelineTuning& tuning,
                  ContourFileSet& files, PipelineObserver& observer, GridRun& run) {
  if (!run.files) run.files.emplace(options, false, input_identities(files));
  RunFiles& run_files = *run.files;
  // The crossings come from an index of the data set in memory. A data set
  // that does not load as a whole is searched by the walk over its files,
  // which fails (or not) exactly where it meets the fault.
  ContourIndex index;
  bool indexed = false;
  const int threads = std::max(1, tuning.threads);
  if (!tuning.walk) {
    ContourData data;
    std::string load_error;
    if (load_contour_data(files, data, &load_error)) {
      // The loaded data is moved into the index builder and must not be read after this line.
      index = build_contour_index(std::move(data), threads);
      indexed = true;
    } else {
      // The fault may lie in a line that no grid line meets, and the run
      // then ends well, only slower: the caller hears of it.
      while (!load_error.empty() && load_error.back() == '\n') load_error.pop_back();
      observer.note(
          "the data set is searched on disk, one grid line at a time, as it does not "
          "load whole: " +
          load_error);
    }
  }
  PipelineState st;
  // st keeps the address of index, which is therefore declared before st and outside the loading
  // block. The null pointer selects the walk.
  start_pipeline_state(st, s, options, observer, &files, indexed ? &index : nullptr, threads,
                       tuning.node_buffer_nodes);
  // start_pipeline_state does not set st.files, so it is set here, before the border and the
  // passes run.
  st.files = &run_files;
  observer.lap("load");
  observer.start();

  // The passes' samples: in memory when they fit the run's budget, which
  // the caller decided before the files were claimed; otherwise the work
  // files, which the run claimed then.
  std::vector<NodeSample> longitude_samples, latitude_samples;
  // Declared after the sample vectors, so the stores are destroyed before the memory they point
  // into.
  std::unique_ptr<PassStore> longitude_store, latitude_store;
  if (tuning.passes_in_memory) {
    const size_t nodes = size_t(s.nlat) * size_t(s.nlon);
    // The vectors get their full size before a store takes their address; a later resize could
    // move the samples and leave the store with a dangling pointer.
    longitude_samples.resize(nodes);
    latitude_samples.resize(nodes);
    longitude_store = std::make_unique<PassMemory>(longitude_samples.data(), nodes);
    latitude_store = std::make_unique<PassMemory>(latitude_samples.data(), nodes);
  } else {
    longitude_store = std::make_unique<PassWorkFile>(run_files, RunFile::longitude_work);
    latitude_store = std::make_unique<PassWorkFile>(run_files, RunFile::latitude_work);
  }
  PassStore& temp1 = *longitude_store;
  PassStore& temp2 = *latitude_store;
  temp1.start_writing();
  BorderFile border;
  // Without the spline border both tables stay as constructed, and the passes receive them all the
  // same.
  BorderTable longitude_border, latitude_border;
  if (options.spline_border) {
    border.file = run_files.open_for_writing(RunFile::border);
    longitude_border = border_latitude_edges(st, border);
  }
  observer.lap("border");
  observer.phase(Phase::longitude_lines);
  run.counts.longitude_violations = longitude_pass(st, longitude_border, {0, s.nlon}, temp1);
  observer.lap("longitude pass");
  temp1.end_writing();

  temp2.start_writing();
  if (options.spline_border) latitude_border = border_longitude_edges(st, border);
  // Both edge computations share this file, so it can be closed only after the second one.
  border.file.reset();
  observer.lap("border");
  observer.phase(Phase::latitude_lines);
  run.counts.latitude_violations = latitude_pass(st, latitude_border, {0, s.nlat}, temp2);
  observer.lap("latitude pass");
  temp2.end_writing();

  observer.phase(Phase::combining);
  const CombinedGrid combined = combine_passes(st, temp1, temp2, run.outputs);
  run.counts.coincided_extrapolations = combined.coincided;
  run.counts.grid_max_z = combined.max_z;
  run.counts.grid_min_z = combined.min_z;
  observer.lap("combination");
}

void finish_grid(const GridSettings& s, const GridOptions& options, GridRun& run) {
  RunFiles& files = *run.files;
  files.remove_pass_work_files();
  // Closing comes before the commit: a failed last flush throws while the earlier files are still
  // in place.
  close_output(run.outputs.grid, files.name(RunFile::grid));
  close_output(run.outputs.image, files.name(RunFile::image));
  write_small_output(files, RunFile::image_label, image_label_text(s));
  write_small_output(files, RunFile::grid_label,
                     grid_label_text(s, options, run.counts.grid_max_z, run.counts.grid_min_z));
  write_small_output(files, RunFile::sidecar,
                     vrt_sidecar_text(s, vrt_data_file_name(options.output_name)));
  FileReplacement::Failure failure;
  // The commit is last because it puts the outputs in place together, so each of them must be
  // complete by now. The failure record tells data that could not be stored from a replacement
  // that did not succeed.
  if (!files.commit(&failure)) {
    Error error = Error::framed(ErrorKind::output,
                                failure.not_stored ? "Could not write to '" + failure.name + "'."
                                                   : "Could not put the new '" + failure.name +
                                                         "' in place; the earlier files are kept.");
    error.set_note(failure.name + ": " + std::strerror(failure.error_number));
    throw error;
  }
}

}  // namespace kelvane
