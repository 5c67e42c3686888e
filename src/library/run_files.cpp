/*
 * Names, claims, fills and puts in place the files that one run writes. The constructor works out
 * the names, checks them against directories and the run's inputs, and then claims them: the pass
 * work files under their own names, the outputs under temporary names in one FileReplacement. The
 * run then fills the files through descriptor, resize and write_text, and commit brings the
 * outputs to their final names together. A failure at any of these steps is thrown as an Error
 * that names the file and carries the system's reason in its note.
 */
#include "kelvane/run_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "core/error.h"
#include "core/whole_file.h"
#include "core/work_files.h"

namespace kelvane {

namespace {

// The enumerator's value is the index into Impl's arrays, so the enumerators have to count up from
// 0 and stay below run_file_count.
size_t index_of(RunFile f) {
  return size_t(f);
}

// These files have fixed names, so two runs in one directory collide on them whatever their output
// names are. The refusals therefore advise another directory instead of another output name.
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

// Words the refusal for a failed claim. name is the file as the user knows it; written is the name
// that could not be claimed or held, which may be the temporary one.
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
  refuse(ErrorKind::settings,
         written == name ? "The " + kind_of(f) + " '" + name + "' could not be created."
                         : "The " + kind_of(f) + " '" + name + "' cannot be written: '" + written +
                               "' could not be created.",
         "could not create '" + written + "': " + reason(error_number));
}

// Device and inode together tell a file apart whatever name it is reached by.
FileIdentity identity_of(const struct stat& st) {
  return {uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

// Refuses a name that is a directory or holds one of the inputs.
void check_name(RunFile f, const std::string& name, bool own_name,
                const std::vector<FileIdentity>& inputs) {
  struct stat st {};
  // lstat looks at the name itself, so a symbolic link is compared as the link and not as its
  // target. A name that cannot be looked at, such as one that does not exist yet, passes.
  if (lstat(name.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode) && own_name)
    refuse(ErrorKind::settings, "The " + kind_of(f) + " '" + name + "' is a directory.");
  for (const FileIdentity& input : inputs)
    if (identity_of(st) == input)
      refuse(ErrorKind::settings, "The " + kind_of(f) + " '" + name +
                                      "' is one of the run's input files under another name; " +
                                      (in_working_directory(f) ? "run in another directory."
                                                               : "choose another output name."));
}

}  // namespace

struct RunFiles::Impl {
  std::array<std::string, run_file_count> names;
  std::array<std::string, run_file_count> written;
  std::array<bool, run_file_count> writes{};
  std::array<size_t, run_file_count> unit_index{};  // outputs: their index in unit
  ClaimedFile longitude_work, latitude_work;
  FileReplacement unit;
  // Locks held on the other name of each file (the earlier output at an
  // output's name, a temporary name beside a work file), so that a run whose
  // output would land on this run's work file, or the other way round, is
  // refused as well.
  std::vector<ClaimedFile> guards;

  ~Impl() { remove_pass_work_files(); }

  // For an output this is valid only after claim_all has added it to the unit: until then its
  // unit_index is 0, which would pick another file's entry. Callers therefore test writes first.
  ClaimedFile& claimed(RunFile f) {
    if (f == RunFile::longitude_work) return longitude_work;
    if (f == RunFile::latitude_work) return latitude_work;
    return unit.temporary(unit_index[index_of(f)]);
  }

  // Null for a file that this run does not write, or whose claim is no longer held.
  const ClaimedFile* held(RunFile f) {
    if (!writes[index_of(f)]) return nullptr;
    const ClaimedFile& c = claimed(f);
    return c.held() ? &c : nullptr;
  }

  void remove_pass_work_files() {
    longitude_work.abandon();
    latitude_work.abandon();
  }

  void claim_all();
};

// Claims the files in the order of their enumerators and throws at the first that fails. Each file
// takes two names: its own claim, and a guard on the name that the other kind of claim would use.
void RunFiles::Impl::claim_all() {
  for (size_t i = 0; i < run_file_count; ++i) {
    if (!writes[i]) continue;
    const RunFile f = RunFile(i);
    int e = 0;
    ClaimResult r;
    if (is_pass_work_file(f)) {
      ClaimedFile& work = claimed(f);
      r = work.claim(names[i], &e);
      if (r == ClaimResult::claimed) work.set_unfinished(true);
    } else {
      r = unit.add(names[i], &unit_index[i], &e);
    }
    if (r != ClaimResult::claimed) refuse_claim(f, names[i], written[i], r, e);
    // The other name of the file: the earlier output, or a temporary name
    // beside a work file that another run's output would take.
    ClaimedFile guard;
    // With the output name "out", the grid is claimed under temporary_name("out.d32") and the
    // guard goes on "out.d32"; for a pass work file it is the other way round.
    const std::string other = is_pass_work_file(f) ? temporary_name(names[i]) : names[i];
    r = guard.hold(other, &e);
    if (r != ClaimResult::claimed) refuse_claim(f, names[i], other, r, e);
    // The guard is moved into the list because its lock has to outlast this pass of the loop.
    if (guard.held()) guards.push_back(std::move(guard));
  }
}

RunFiles::RunFiles(const RunFileRequest& request) : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  const std::string& out = request.output_name;
  // The order has to match the first five enumerators of RunFile, as the loop below copies by
  // index.
  const char* fixed[] = {longitude_work_file, latitude_work_file, border_work_file, image_file,
                         image_label_file};
  for (size_t i = 0; i < 5; ++i) d.names[i] = fixed[i];
  d.names[index_of(RunFile::grid)] = out + ".d32";
  d.names[index_of(RunFile::grid_label)] = out + ".lbs";
  d.names[index_of(RunFile::sidecar)] = out + ".vrt";
  d.names[index_of(RunFile::picture)] = out + ".png";
  // The grid, its label and the sidecar keep this value and are written in every run; the request
  // decides on the others below.
  d.writes.fill(true);
  d.writes[index_of(RunFile::longitude_work)] = request.pass_work_files;
  d.writes[index_of(RunFile::latitude_work)] = request.pass_work_files;
  d.writes[index_of(RunFile::border)] = request.border;
  d.writes[index_of(RunFile::image)] = request.image;
  d.writes[index_of(RunFile::image_label)] = request.image;
  d.writes[index_of(RunFile::picture)] = request.picture;

  // Every name is looked at before any is claimed, so that a refusal names
  // the first file that cannot be written whatever holds the others.
  for (size_t i = 0; i < run_file_count; ++i) {
    const RunFile f = RunFile(i);
    // Set even for files that are not written, so that written_name has an answer for them too.
    d.written[i] = is_pass_work_file(f) ? d.names[i] : temporary_name(d.names[i]);
    if (!d.writes[i]) continue;
    check_name(f, d.names[i], true, request.inputs);
    check_name(f, d.written[i], false, request.inputs);
  }
  // A refusal during the claims destroys impl_, which removes what was
  // claimed until then.
  d.claim_all();
}

// Defaulted here, where Impl is a complete type. A moved-from RunFiles has no Impl, so its other
// methods must not be called.
RunFiles::~RunFiles() = default;
RunFiles::RunFiles(RunFiles&&) noexcept = default;

bool RunFiles::writes(RunFile f) const {
  return impl_->writes[index_of(f)];
}

const std::string& RunFiles::name(RunFile f) const {
  return impl_->names[index_of(f)];
}

const std::string& RunFiles::written_name(RunFile f) const {
  return impl_->written[index_of(f)];
}

// Returns -1 for a file that is not held; identity and resize rely on that.
int RunFiles::descriptor(RunFile f) const {
  const ClaimedFile* c = impl_->held(f);
  return c ? c->descriptor() : -1;
}

FileIdentity RunFiles::identity(RunFile f) const {
  return descriptor_identity(descriptor(f));
}

void RunFiles::resize(RunFile f, uint64_t bytes) {
  const int fd = descriptor(f);
  // This reason stands when there is no descriptor and so no system call that could set errno.
  int e = EBADF;
  if (fd >= 0) {
    // Cutting the file to 0 first drops its old contents, so that after the second call all of its
    // bytes read as zero.
    if (ftruncate(fd, 0) == 0 && ftruncate(fd, off_t(bytes)) == 0) return;
    e = errno;
  }
  Error error = Error::framed(ErrorKind::output, "Could not open '" + name(f) + "' to write.");
  error.set_note("could not write '" + written_name(f) + "': " + reason(e));
  throw error;
}

void RunFiles::write_text(RunFile f, const std::string& text) {
  int e = EBADF;
  // The order of the tests matters: claimed may only be asked about a file that this run writes.
  if (writes(f) && impl_->claimed(f).held() &&
      write_claimed_file(impl_->claimed(f), text.data(), text.size(), &e))
    return;
  Error error = Error::framed(ErrorKind::output, "Could not write to '" + name(f) + "'.");
  error.set_note("could not write '" + written_name(f) + "': " + reason(e));
  throw error;
}

// Impl's destructor abandons the same files again, so abandon has to bear a second call.
void RunFiles::remove_pass_work_files() {
  impl_->remove_pass_work_files();
}

void RunFiles::commit() {
  FileReplacement::Failure failure;
  if (impl_->unit.commit(&failure)) return;
  // not_stored tells contents that could not be written from a new file that could not be put in
  // place.
  Error error = Error::framed(ErrorKind::output,
                              failure.not_stored ? "Could not write to '" + failure.name + "'."
                                                 : "Could not put the new '" + failure.name +
                                                       "' in place; the earlier files are kept.");
  error.set_note(failure.name + ": " + reason(failure.error_number));
  throw error;
}

// stat follows symbolic links, unlike the lstat in check_name, so a link gives its target's
// identity. A path that cannot be looked at gives an empty identity.
FileIdentity file_identity(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {};
  return identity_of(st);
}

FileIdentity descriptor_identity(int fd) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return {};
  return identity_of(st);
}

void remove_unfinished_run_files() {
  remove_unfinished_files();
}

}  // namespace kelvane
