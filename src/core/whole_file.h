// Writing files whole or not at all, and never into a file that is not the
// writer's own.
//
// A file is written under a temporary name beside its own (name + ".part")
// that the writer claims first: created fresh, never opened through a
// symbolic link, never shared with another name, and locked against every
// other process that claims it for as long as the claim lives. The files of
// one unit (a data set's three files, a run's outputs) take their names
// together only once every one of them is complete; until then, and after any
// failure, the files they replace stay as they were, and a reader never finds
// one half written.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "kelvane/file_identity.h"

namespace kelvane {

// The name that a file of a unit is written under until it takes its own.
std::string temporary_name(const std::string& name);

// What claiming a name met.
enum class ClaimResult {
  claimed,
  busy,         // another process holds the name's lock
  not_locked,   // the file system refused the lock
  not_created,  // the file could not be created (a directory, a missing
                // directory, no permission, a name too long)
};

// A file that this process has claimed. Closing it (destruction) releases
// the lock; removal at a failed end is separate: while the claim is marked
// `unfinished`, the file goes when the process is ended by a signal
// (remove_unfinished_files) or when the claim is abandoned.
class ClaimedFile {
 public:
  ClaimedFile() = default;
  ~ClaimedFile();
  ClaimedFile(ClaimedFile&& other) noexcept;
  ClaimedFile& operator=(ClaimedFile&& other) noexcept;
  ClaimedFile(const ClaimedFile&) = delete;
  ClaimedFile& operator=(const ClaimedFile&) = delete;

  // Claims path: a symbolic link or a FIFO there is replaced by a new file,
  // a file with other names (hard links) is left to them and replaced too,
  // the file is locked and left as it is (truncate() empties it). errno of a
  // failure in *error_number.
  ClaimResult claim(const std::string& path, int* error_number);

  // Locks the file already at path, when there is one, without creating,
  // emptying or replacing anything: held() then tells whether a file was
  // there. busy when another process holds its lock.
  ClaimResult hold(const std::string& path, int* error_number);

  bool held() const { return fd_ >= 0; }
  int descriptor() const { return fd_; }
  const std::string& path() const { return path_; }

  // Empties the file and rewinds it; false when it cannot be emptied.
  bool truncate();

  // Removes the file (when the name still holds it) and gives up the claim.
  void abandon();
  // Gives up the claim and leaves the file where it is.
  void release();

  // A claimed file marked unfinished goes at an early end of the process.
  void set_unfinished(bool unfinished);

 private:
  int fd_ = -1;
  int slot_ = -1;  // the entry among the unfinished files, -1 for none
  std::string path_;
};

// Removes every claimed file still marked unfinished. Safe to call from a
// signal handler: it only reads flags and unlinks fixed names.
void remove_unfinished_files();

// Files that replace their names as one unit.
class FileReplacement {
 public:
  FileReplacement() = default;
  // Removes the temporary files of a unit that was not committed.
  ~FileReplacement();
  FileReplacement(FileReplacement&&) = default;
  FileReplacement& operator=(FileReplacement&&) = delete;

  // Claims temporary_name(name) for one more file of the unit; returns its
  // index in *index. A directory at the name itself is not_created (EISDIR):
  // no file can take its place.
  ClaimResult add(const std::string& name, size_t* index, int* error_number);

  // Takes the file already written at `written` (by another library, in a
  // private place on the name's file system) as one more file of the unit,
  // under its own name there until the commit; returns its index in *index.
  // not_created (ENOENT) when no regular file is there, (EISDIR) when a
  // directory is at the name.
  ClaimResult adopt(const std::string& name, const std::string& written, size_t* index,
                    int* error_number);

  size_t size() const { return files_.size(); }
  const std::string& name(size_t i) const { return files_[i].name; }
  ClaimedFile& temporary(size_t i) { return files_[i].temporary; }

  // Why a unit did not take its names: the file, errno, and whether its
  // contents could not be stored (else its name could not be taken).
  struct Failure {
    std::string name;
    int error_number = 0;
    bool not_stored = false;
  };

  // Moves every file into place: the contents are forced to the disk, then
  // each file takes its name. Either all of them replace their names or, when
  // one cannot, none does: the names already replaced get their earlier files
  // back. Where the file system cannot exchange two names, the names are
  // replaced one after the other without that guarantee. On failure returns
  // false with *failure filled; the temporary files are then still there.
  bool commit(Failure* failure);

 private:
  struct File {
    std::string name;
    ClaimedFile temporary;
  };
  std::vector<File> files_;
};

// Writes text to name through temporary_name(name).
enum class WholeFileResult {
  written,
  not_created,  // the temporary file could not be created or claimed
  not_written,  // writing or closing it failed (a full disk)
  not_renamed,  // it could not take its name
};

struct WholeFileWrite {
  WholeFileResult result;
  int error_number;       // errno of the failure, 0 when written
  std::string temporary;  // the temporary name used
};

WholeFileWrite write_whole_file(const std::string& name, const std::string& text);

// Writes bytes to a claimed file from its start; false with errno in
// *error_number when they are not all stored.
bool write_claimed_file(ClaimedFile& file, const void* bytes, size_t size, int* error_number);

}  // namespace kelvane
