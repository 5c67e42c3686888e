// The program's own file policy on top of the engine: every file a run
// writes (the pass work files and the border in its working directory, the
// outputs beside the output name), claimed before the run and owned by one
// record, which gives the outputs their names together at the end.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/file_handle.h"
#include "core/grid_settings.h"
#include "core/whole_file.h"
#include "core/work_files.h"
#include "input/contour_files.h"

namespace kelvane {

// Every file of a run, in the order in which a run claims them.
enum class RunFile {
  longitude_work,  // "temp1.d32", removed at the end
  latitude_work,   // "temp2.d32", removed at the end
  border,          // "border.tmp" (with the spline border), left on disk
  image,           // "temp.dat"
  image_label,     // "temp.lbl"
  grid,            // <out>.d32
  grid_label,      // <out>.lbs
  sidecar,         // <out>.vrt
  picture,         // <out>.png (with the progress picture)
};
constexpr size_t run_file_count = 9;

// The owner of every file of one run, from before its first key wait to its
// end.
//
// On creation it claims each file the run will write (core/whole_file.h):
// the two pass work files under their own names, every other file under its
// temporary name beside its own. The claims lock each name against every
// other run for as long as the owner lives, so that two runs never write the
// same file, and they find at once what cannot be written. Nothing is
// written through a symbolic link, and no name that holds one of the run's
// inputs is written at all.
//
// The outputs take their names together, at commit(), once all are complete:
// until then an earlier run's complete set stays as it was. When the owner
// goes without a commit (a failure, an Esc), the pass work files and the
// temporary files go with it; a signal that ends the process removes them as
// well (remove_unfinished_files).
class RunFiles {
 public:
  // Claims the files of a run with these options; picture adds <out>.png.
  // inputs are the files the run reads. A name that cannot be claimed is an
  // Error naming the file: busy when another run holds it (for the names of
  // the working directory with the refusal of a second run there), settings
  // when it is a directory, one of the inputs or cannot be created.
  // Without pass_work_files the passes are held in memory: "temp1.d32" and
  // "temp2.d32" are neither claimed nor created.
  RunFiles(const GridOptions& options, bool picture, const std::vector<FileIdentity>& inputs,
           bool pass_work_files = true);
  RunFiles(RunFiles&&) = default;
  RunFiles& operator=(RunFiles&&) = delete;
  ~RunFiles();

  bool writes(RunFile f) const;
  // The file's own name, and the name it is written under until the commit.
  const std::string& name(RunFile f) const;
  const std::string& written_name(RunFile f) const;

  // A stream on the claimed file: for writing, emptied first ("wb"); for
  // reading, from its start ("rb"). Null when no stream can be had.
  FileHandle open_for_writing(RunFile f);
  FileHandle open_for_reading(RunFile f);

  // The descriptor of the claimed file, which lives as long as the owner;
  // -1 when the run does not write it.
  int descriptor(RunFile f);

  // Writes a whole small file (a label, the sidecar); false with errno in
  // *error_number.
  bool write_text(RunFile f, const std::string& text, int* error_number);

  // Removes the two pass work files now.
  void remove_pass_work_files();

  // Puts every output in its place, all or none; false with the reason.
  bool commit(FileReplacement::Failure* failure);

 private:
  ClaimedFile& claimed(RunFile f);
  void claim_all();

  std::array<std::string, run_file_count> names_;
  std::array<std::string, run_file_count> written_;
  std::array<bool, run_file_count> writes_{};
  std::array<size_t, run_file_count> unit_index_{};  // outputs: their index in unit_
  ClaimedFile longitude_work_, latitude_work_;
  FileReplacement unit_;
  // Locks held on the other name of each file (the earlier output at an
  // output's name, a temporary name beside a work file), so that a run whose
  // output would land on this run's work file, or the other way round, is
  // refused as well.
  std::vector<ClaimedFile> guards_;
};

// The identity of an open file.
FileIdentity identity_of_descriptor(int fd);

// The identities of the data set's open files, which no output may replace.
std::vector<FileIdentity> input_identities(const ContourFileSet& files);

}  // namespace kelvane
