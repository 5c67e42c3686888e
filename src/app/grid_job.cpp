/*
 * Runs a gridding job in two steps that share a GridRun. compute_grid() searches the data set,
 * prepares the pipeline state, picks where the passes keep their samples and runs the engine,
 * which gets OutputFiles as its grid sink. finish_grid() then closes what the engine filled,
 * writes the texts that depend on the counts, and commits. It must follow a compute_grid() on the
 * same record, since it reads run.files and run.counts without checking them.
 */
#include "app/grid_job.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/error.h"
#include "input/data_set_scale.h"
#include "pipeline/labels.h"
#include "pipeline/vrt_sidecar.h"

namespace kelvane {

namespace {

// Takes the handle by value and hands it back, so a stream that could not be opened becomes an
// Error before anything stores it.
FileHandle open_or_fail(FileHandle f, const std::string& message) {
  if (!f) throw Error::framed(ErrorKind::output, message);
  return f;
}

// Closes an output file, which fails when its data cannot be stored.
void close_output(FileHandle& f, const std::string& name) {
  // release() gives up ownership before fclose(), because the stream is gone even when fclose()
  // fails and must not be closed again by the handle. An empty handle is skipped.
  if (f && std::fclose(f.release()) != 0)
    throw Error::framed(ErrorKind::output, "Could not write to '" + name + "'");
}

}  // namespace

OutputFiles::OutputFiles(RunFiles& files, const GridOptions& options)
    : files_(files), options_(options) {}

void OutputFiles::start() {
  // The outputs are written under their temporary names: an earlier run's
  // grid, image and labels stay until the new ones are complete.
  const std::string& out = options_.output_name;
  grid_ = open_or_fail(open_for_writing(files_, RunFile::grid),
                       "Could not open '" + out + ".d32' to write.");
  image_ =
      open_or_fail(open_for_writing(files_, RunFile::image), "Could not open 'temp.dat' to write.");
  // The sink gets raw pointers to both streams, while grid_ and image_ keep the ownership.
  sink_.emplace(grid_.get(), out + ".d32", image_.get(), image_file);
}

void OutputFiles::write(const float* values, const uint8_t* image, size_t count) {
  // sink_ exists only from start() to close(), so write() and end() must fall between the two.
  sink_->write(values, image, count);
}

void OutputFiles::end() {
  sink_->end();
}

void OutputFiles::close() {
  // The sink goes first because it was built on the raw streams closed below.
  sink_.reset();
  close_output(grid_, files_.name(RunFile::grid));
  close_output(image_, files_.name(RunFile::image));
}

void compute_grid(const GridSettings& s, const GridOptions& options, const RunPlan& plan,
                  ContourFileSet& files, PipelineObserver& observer, GridRun& run) {
  // Files the caller has claimed are used as they stand; a claim made here asks for no picture.
  if (!run.files) run.files.emplace(run_file_request(options, false, input_identities(files)));
  RunFiles& run_files = *run.files;
  FileSearch search;
  // The settings go to the search only when relaxation is on; otherwise it gets null.
  search_files(files, plan, observer, search, options.relax_iterations > 0 ? &s : nullptr);
  PipelineState st;
  // The state is given the address of search.index, so search is declared before it and outlives
  // it.
  start_pipeline_state(st, s, options, observer, &files, search.indexed ? &search.index : nullptr,
                       plan.threads, plan.node_buffer_nodes);
  st.median_segment = search.median_segment;

  // The passes' samples: in memory when the plan says they fit, which was
  // decided before the files were claimed; otherwise the claimed work files.
  const auto work_file = [&](RunFile f) {
    return PassStores::WorkFile{run_files.name(f), run_files.descriptor(f)};
  };
  PassStores stores = plan.passes_in_memory ? PassStores(s)
                                            : PassStores(work_file(RunFile::longitude_work),
                                                         work_file(RunFile::latitude_work));
  BorderFile border;
  if (options.spline_border) border.file = open_for_writing(run_files, RunFile::border);
  // The outputs live in run, not in a local, so that they stay open after the return. They keep
  // references to run.files and options: both must stay in place until finish_grid() is through.
  run.outputs.emplace(run_files, options);
  EngineOutputs out{stores.longitude(), stores.latitude(), *run.outputs, border};
  run.counts = run_engine(st, out);
}

void finish_grid(const GridSettings& s, const GridOptions& options, GridRun& run) {
  RunFiles& files = *run.files;
  files.remove_pass_work_files();
  // Closing comes before the commit, so that bytes that cannot be stored raise an Error while the
  // earlier outputs still have their names.
  if (run.outputs) run.outputs->close();
  files.write_text(RunFile::image_label, image_label_text(s));
  files.write_text(RunFile::grid_label,
                   grid_label_text(s, options, run.counts.grid_max_z, run.counts.grid_min_z));
  files.write_text(RunFile::sidecar, vrt_sidecar_text(s, vrt_data_file_name(options.output_name),
                                                      read_data_set_decimals(options.input_name)));
  files.commit();
}

}  // namespace kelvane
