// The files of one run of the kelvane program, claimed and put in place as the
// program does it, for every front end that writes the program's outputs (the
// program itself, kelvane.distributed):
//
//   kelvane::RunFileRequest request;
//   request.output_name = "out";                  // out.d32, out.lbs, out.vrt
//   request.inputs = {kelvane::file_identity("hills.bin"), ...};
//   kelvane::RunFiles files(request);             // the refusals, as Errors
//   // ... write the grid into files.descriptor(kelvane::RunFile::grid) ...
//   files.write_text(kelvane::RunFile::grid_label, label);
//   files.commit();                               // all or none
//
// On creation every file of the run is claimed: the pass work files under
// their own names, every other file under its temporary name beside its own
// (NAME.part), created fresh (a symbolic link there is replaced, never written
// through; a file with other names is left to them), and locked (flock) for as
// long as the record lives against every other process that claims it, the
// program's runs among them. The earlier file at an output's own name is
// locked as well. The refusals carry the program's texts, naming the file:
//   ErrorKind::busy      another run holds a name, or the name cannot be locked
//   ErrorKind::settings  an output that is a directory, that is one of the
//                        run's inputs under another name, or that cannot be
//                        created
// The outputs take their names together at commit(), once all are complete:
// until then, and after any failure, an earlier run's complete set stays as it
// was. A record that goes without a commit removes its work files and
// temporary files; so does remove_unfinished_run_files() when a signal ends
// the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kelvane/error.h"
#include "kelvane/file_unit.h"

namespace kelvane {

// Every file a run may write, in the order in which a run claims them.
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

// Which files a run writes.
struct RunFileRequest {
  std::string output_name;       // out: <out>.d32, <out>.lbs and <out>.vrt
  bool pass_work_files = false;  // "temp1.d32" and "temp2.d32"
  bool border = false;           // "border.tmp"
  bool image = true;             // "temp.dat" and "temp.lbl"
  bool picture = false;          // <out>.png
  // The files the run reads, which no file of the run may replace.
  std::vector<FileIdentity> inputs;
};

class RunFiles {
 public:
  // Claims every file of the request; a name that cannot be claimed is an
  // Error with the program's refusal (see above), and nothing is left then.
  explicit RunFiles(const RunFileRequest& request);
  // Removes the work files, and the temporary files of outputs that were not
  // committed.
  ~RunFiles();
  RunFiles(RunFiles&&) noexcept;
  RunFiles& operator=(RunFiles&&) = delete;
  RunFiles(const RunFiles&) = delete;
  RunFiles& operator=(const RunFiles&) = delete;

  bool writes(RunFile f) const;
  // The file's own name, and the name it is written under until the commit
  // (the same for the pass work files).
  const std::string& name(RunFile f) const;
  const std::string& written_name(RunFile f) const;

  // The descriptor of the claimed file (read and write, positional writes
  // welcome), which lives as long as the record; -1 when the run does not
  // write it.
  int descriptor(RunFile f) const;
  // The device and inode of the claimed file, which tell it from any other
  // file later found at its written name; {} when the run does not write it.
  FileIdentity identity(RunFile f) const;

  // Empties the claimed file and makes it `bytes` long (zeros), for writes
  // at their offsets. Error (output) "Could not open '<name>' to write."
  void resize(RunFile f, uint64_t bytes);
  // Writes a whole small file (a label, the sidecar) into its claimed file.
  // Error (output) "Could not write to '<name>'." with the system's reason as
  // the note.
  void write_text(RunFile f, const std::string& text);

  // Removes the two pass work files now.
  void remove_pass_work_files();

  // Forces every output to the disk and gives each its name, all or none:
  // when one cannot take its name, the names already taken get their earlier
  // files back. A signal that comes meanwhile is held back until the unit is
  // in place or restored. Error (output) "Could not write to '<name>'." when
  // a file's contents could not be stored, "Could not put the new '<name>' in
  // place; the earlier files are kept." when a name could not be taken; the
  // note is "<name>: <the system's reason>".
  void commit();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The device and inode of the file at path (followed through links); {} when
// there is none.
FileIdentity file_identity(const std::string& path);
// The device and inode of an open file; {} for a descriptor that is not open.
FileIdentity descriptor_identity(int fd);

// Removes every work file and temporary file that a RunFiles (or a FileUnit)
// of this process still holds unfinished, leaving the earlier outputs. Safe to
// call from a signal handler (it only reads flags and unlinks fixed names),
// and the last thing to do before a process that a signal ends goes.
void remove_unfinished_run_files();

}  // namespace kelvane
