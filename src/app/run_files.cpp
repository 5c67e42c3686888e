/*
 * Claims every file of a run under locks, hands out descriptors and streams on them, and gives the
 * outputs their final names together. The constructor works out each file's own and temporary
 * name, checks both against directories and inputs, and only then claims. Pass work files are held
 * one by one; everything else goes into unit_, which commit() moves as a whole. Arrays indexed by
 * RunFile tie the names, the flags and the places in unit_ together.
 */
#include "app/run_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "core/error.h"

namespace kelvane {

namespace {

// The enum value is the array index, so the order of RunFile fixes both the arrays and the order
// of the claims.
size_t index_of(RunFile f) {
  return size_t(f);
}

bool in_working_directory(RunFile f) {
  return f == RunFile::longitude_work || f == RunFile::latitude_work || f == RunFile::border ||
         f == RunFile::image || f == RunFile::image_label;
}

bool is_pass_work_file(RunFile f) {
  return f == RunFile::longitude_work || f == RunFile::latitude_work;
}

// How the refusals call a file.
std::string kind_of(RunFile f) {
  return is_pass_work_file(f) || f == RunFile::border ? "work file" : "output";
}

std::string reason(int error_number) {
  return std::strerror(error_number);
}

[[noreturn]] void refuse(ErrorKind kind, const std::string& message, const std::string& note = "") {
  Error error = Error::framed(kind, message);
  if (!note.empty()) error.set_note(note);
  throw error;
}

// written is the name whose claim failed, which may be the file's own name, its temporary name or
// the name of its guard. The message speaks of name, and the note gives written.
[[noreturn]] void refuse_claim(RunFile f, const std::string& name, const std::string& written,
                               ClaimResult result, int error_number) {
  if (result == ClaimResult::busy) {
    if (in_working_directory(f))
      refuse(ErrorKind::busy,
             "Another run of kelvane is under way in this directory; its work files "
             "'temp1.d32' and 'temp2.d32' would collide. Wait for it to end, or run in "
             "another directory.",
             "'" + written + "' is locked by another process");
    refuse(ErrorKind::busy,
           "Another run of kelvane is writing '" + name +
               "'. Wait for it to end, or choose another output name.",
           "'" + written + "' is locked by another process");
  }
  if (result == ClaimResult::not_locked)
    refuse(ErrorKind::busy,
           "The " + kind_of(f) + " '" + name +
               "' cannot be locked against other runs of kelvane; the run is refused.",
           "could not lock '" + written + "': " + reason(error_number));
  // The two names are equal for a pass work file or for a guard on an output's own name; one name
  // in the message is then enough.
  refuse(ErrorKind::settings,
         written == name ? "The " + kind_of(f) + " '" + name + "' could not be created."
                         : "The " + kind_of(f) + " '" + name + "' cannot be written: '" + written +
                               "' could not be created.",
         "could not create '" + written + "': " + reason(error_number));
}

bool lstat_identity(const std::string& path, FileIdentity* id, bool* directory) {
  struct stat st {};
  // lstat() does not follow a symbolic link, so the identity is that of the link itself.
  if (lstat(path.c_str(), &st) != 0) return false;
  *id = {st.st_dev, st.st_ino};
  *directory = S_ISDIR(st.st_mode);
  return true;
}

// Refuses a name that is a directory or holds one of the inputs.
void check_name(RunFile f, const std::string& name, bool own_name,
                const std::vector<FileIdentity>& inputs) {
  FileIdentity id;
  bool directory = false;
  // A name that cannot be looked up, usually because nothing is there yet, is left for the claim
  // to judge.
  if (!lstat_identity(name, &id, &directory)) return;
  // Only the file's own name is refused here as a directory; a directory at the temporary name is
  // left to the claim.
  if (directory && own_name)
    refuse(ErrorKind::settings, "The " + kind_of(f) + " '" + name + "' is a directory.");
  // Device and inode are compared, not the text of the path, so an input is recognised through a
  // hard link or another spelling too.
  for (const FileIdentity& input : inputs)
    if (id == input)
      refuse(ErrorKind::settings, "The " + kind_of(f) + " '" + name +
                                      "' is one of the run's input files under another name; " +
                                      (in_working_directory(f) ? "run in another directory."
                                                               : "choose another output name."));
}

}  // namespace

FileIdentity identity_of_descriptor(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return {};
  return {st.st_dev, st.st_ino};
}

std::vector<FileIdentity> input_identities(const ContourFileSet& files) {
  std::vector<FileIdentity> ids;
  for (std::FILE* f : {files.bin.get(), files.hdr.get(), files.atr.get()})
    if (f) ids.push_back(identity_of_descriptor(fileno(f)));
  return ids;
}

RunFiles::RunFiles(const GridOptions& options, bool picture,
                   const std::vector<FileIdentity>& inputs, bool pass_work_files) {
  const std::string& out = options.output_name;
  // These five must stand in the order of the first five RunFile values, as the loop below stores
  // them by index.
  const char* fixed[] = {longitude_work_file, latitude_work_file, border_work_file, image_file,
                         image_label_file};
  for (size_t i = 0; i < 5; ++i) names_[i] = fixed[i];
  names_[index_of(RunFile::grid)] = out + ".d32";
  names_[index_of(RunFile::grid_label)] = out + ".lbs";
  names_[index_of(RunFile::sidecar)] = out + ".vrt";
  names_[index_of(RunFile::picture)] = out + ".png";
  writes_.fill(true);
  writes_[index_of(RunFile::border)] = options.spline_border != 0;
  writes_[index_of(RunFile::picture)] = picture;
  writes_[index_of(RunFile::longitude_work)] = pass_work_files;
  writes_[index_of(RunFile::latitude_work)] = pass_work_files;

  for (size_t i = 0; i < run_file_count; ++i) {
    const RunFile f = RunFile(i);
    // Pass work files are written under their own names, as they are removed and never renamed.
    // Names are filled in even for files this run does not write.
    written_[i] = is_pass_work_file(f) ? names_[i] : temporary_name(names_[i]);
    if (!writes_[i]) continue;
    // All names are checked before the first claim, so a refusal here leaves nothing created.
    check_name(f, names_[i], true, inputs);
    check_name(f, written_[i], false, inputs);
  }

  try {
    claim_all();
  } catch (...) {
    // A constructor that throws does not get its destructor run, so the work files claimed so far
    // have to be removed here.
    remove_pass_work_files();
    throw;
  }
}

void RunFiles::claim_all() {
  // The pass work files come first, so when they are in use a second run in the same directory is
  // stopped at "temp1.d32", before it claims an output.
  for (size_t i = 0; i < run_file_count; ++i) {
    if (!writes_[i]) continue;
    const RunFile f = RunFile(i);
    int e = 0;
    ClaimResult r;
    if (is_pass_work_file(f)) {
      ClaimedFile& work = claimed(f);
      r = work.claim(names_[i], &e);
      if (r == ClaimResult::claimed) work.set_unfinished(true);
    } else {
      // unit_ numbers its files by itself; the index is kept so that claimed() can find the file
      // again.
      r = unit_.add(names_[i], &unit_index_[i], &e);
    }
    if (r != ClaimResult::claimed) refuse_claim(f, names_[i], written_[i], r, e);
    // The other name of the file: the earlier output, or a temporary name
    // beside a work file that another run's output would take.
    ClaimedFile guard;
    // With the output name "a", the grid is claimed under the temporary name of "a.d32" and the
    // guard takes "a.d32". For "temp1.d32" it is the reverse: the guard takes its temporary name.
    const std::string other = is_pass_work_file(f) ? temporary_name(names_[i]) : names_[i];
    r = guard.hold(other, &e);
    if (r != ClaimResult::claimed) refuse_claim(f, names_[i], other, r, e);
    // A guard that holds nothing is dropped; the others keep their locks as long as this object
    // lives.
    if (guard.held()) guards_.push_back(std::move(guard));
  }
}

// After remove_pass_work_files() this abandons the same two files again, so abandon() has to bear
// a second call. The other claims are left to the destructors of the members.
RunFiles::~RunFiles() {
  longitude_work_.abandon();
  latitude_work_.abandon();
}

bool RunFiles::writes(RunFile f) const {
  return writes_[index_of(f)];
}

const std::string& RunFiles::name(RunFile f) const {
  return names_[index_of(f)];
}

const std::string& RunFiles::written_name(RunFile f) const {
  return written_[index_of(f)];
}

ClaimedFile& RunFiles::claimed(RunFile f) {
  if (f == RunFile::longitude_work) return longitude_work_;
  if (f == RunFile::latitude_work) return latitude_work_;
  // unit_index_ stays 0 for a file the run does not write, which would pick the first file of
  // unit_. Callers therefore ask writes() first.
  return unit_.temporary(unit_index_[index_of(f)]);
}

FileHandle RunFiles::open_for_writing(RunFile f) {
  return stream_for_writing(descriptor(f));
}

FileHandle RunFiles::open_for_reading(RunFile f) {
  return stream_for_reading(descriptor(f));
}

int RunFiles::descriptor(RunFile f) {
  // This test has to precede claimed(), whose index means nothing for an unwritten file.
  if (!writes(f)) return -1;
  const ClaimedFile& c = claimed(f);
  return c.held() ? c.descriptor() : -1;
}

bool RunFiles::write_text(RunFile f, const std::string& text, int* error_number) {
  // A file that is not written or no longer held is reported as EBADF, so the caller gets an error
  // number on this path too.
  if (!writes(f) || !claimed(f).held()) {
    *error_number = EBADF;
    return false;
  }
  return write_claimed_file(claimed(f), text.data(), text.size(), error_number);
}

void RunFiles::remove_pass_work_files() {
  longitude_work_.abandon();
  latitude_work_.abandon();
}

// The border file takes its name here as well, since claim_all() puts everything but the pass work
// files into unit_.
bool RunFiles::commit(FileReplacement::Failure* failure) {
  return unit_.commit(failure);
}

}  // namespace kelvane
