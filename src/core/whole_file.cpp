#include "core/whole_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace kelvane {

namespace {

// The claimed files that go when the process ends early, in fixed storage
// that a signal handler can read: a slot is written whole before it is
// marked used.
constexpr int unfinished_slots = 32;
struct UnfinishedSlot {
  char path[PATH_MAX];
  FileIdentity file;  // removed only while the name still holds it
  volatile std::sig_atomic_t used;
};
UnfinishedSlot unfinished[unfinished_slots];

// While a unit takes its names, the temporary names may hold the earlier
// files: a signal then removes nothing.
volatile std::sig_atomic_t committing = 0;

FileIdentity identity_of(const struct stat& st) {
  return {st.st_dev, st.st_ino};
}

// Removes path when it still names the file.
void unlink_if_same(const char* path, const FileIdentity& file) {
  struct stat st {};
  if (lstat(path, &st) == 0 && identity_of(st) == file) unlink(path);
}

int take_slot(const std::string& path, const FileIdentity& file) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < unfinished_slots; ++i) {
    if (unfinished[i].used) continue;
    std::memcpy(unfinished[i].path, path.c_str(), path.size() + 1);
    unfinished[i].file = file;
    unfinished[i].used = 1;
    return i;
  }
  return -1;
}

void free_slot(int slot) {
  if (slot >= 0) unfinished[slot].used = 0;
}

// Attempts at a claim whose name keeps changing under it (another process
// removing or replacing it at the same moment).
constexpr int claim_attempts = 16;

}  // namespace

std::string temporary_name(const std::string& name) {
  return name + ".part";
}

ClaimedFile::~ClaimedFile() {
  release();
}

ClaimedFile::ClaimedFile(ClaimedFile&& other) noexcept
    : fd_(other.fd_), slot_(other.slot_), path_(std::move(other.path_)) {
  other.fd_ = -1;
  other.slot_ = -1;
}

ClaimedFile& ClaimedFile::operator=(ClaimedFile&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = other.fd_;
    slot_ = other.slot_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
    other.slot_ = -1;
  }
  return *this;
}

ClaimResult ClaimedFile::claim(const std::string& path, int* error_number) {
  release();
  const char* p = path.c_str();
  for (int attempt = 0; attempt < claim_attempts; ++attempt) {
    // Something at the name that is neither a file nor a directory (a
    // symbolic link, a FIFO, a device) is not opened: the name is made new.
    struct stat before {};
    if (lstat(p, &before) == 0 && !S_ISREG(before.st_mode) && !S_ISDIR(before.st_mode)) {
      if (unlink(p) != 0 && errno != ENOENT) {
        *error_number = errno;
        return ClaimResult::not_created;
      }
    }
    const int fd = open(p, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
      // A link put there since the look is replaced at the next attempt.
      if (errno == ELOOP || errno == ENXIO) continue;
      *error_number = errno;
      return ClaimResult::not_created;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int e = errno;
      close(fd);
      *error_number = e;
      return e == EWOULDBLOCK ? ClaimResult::busy : ClaimResult::not_locked;
    }
    struct stat opened {};
    struct stat now {};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      close(fd);
      continue;
    }
    // The name must still hold the file that was locked: a process that
    // held it may have removed it in between.
    if (lstat(p, &now) != 0 || identity_of(now) != identity_of(opened)) {
      close(fd);
      continue;
    }
    // A file that has other names belongs to them as well: it is left to
    // them, and this name gets a file of its own.
    if (opened.st_nlink > 1) {
      unlink(p);
      close(fd);
      continue;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    path_ = path;
    return ClaimResult::claimed;
  }
  *error_number = EAGAIN;
  return ClaimResult::not_created;
}

ClaimResult ClaimedFile::hold(const std::string& path, int* error_number) {
  release();
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ClaimResult::claimed;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return ClaimResult::claimed;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    close(fd);
    *error_number = e;
    return e == EWOULDBLOCK ? ClaimResult::busy : ClaimResult::not_locked;
  }
  fd_ = fd;
  path_ = path;
  return ClaimResult::claimed;
}

bool ClaimedFile::truncate() {
  return fd_ >= 0 && ftruncate(fd_, 0) == 0 && lseek(fd_, 0, SEEK_SET) == 0;
}

void ClaimedFile::abandon() {
  if (fd_ >= 0) {
    struct stat st {};
    if (fstat(fd_, &st) == 0) unlink_if_same(path_.c_str(), identity_of(st));
  }
  release();
}

void ClaimedFile::release() {
  free_slot(slot_);
  slot_ = -1;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void ClaimedFile::set_unfinished(bool on) {
  struct stat st {};
  if (on && slot_ < 0 && fd_ >= 0 && fstat(fd_, &st) == 0)
    slot_ = take_slot(path_, identity_of(st));
  if (!on) {
    free_slot(slot_);
    slot_ = -1;
  }
}

void remove_unfinished_files() {
  if (committing) return;
  for (UnfinishedSlot& slot : unfinished)
    if (slot.used) unlink_if_same(slot.path, slot.file);
}

bool write_claimed_file(ClaimedFile& file, const void* bytes, size_t size, int* error_number) {
  if (!file.truncate()) {
    *error_number = errno;
    return false;
  }
  const char* p = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t n = write(file.descriptor(), p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error_number = n < 0 ? errno : ENOSPC;
      return false;
    }
    p += n;
    size -= size_t(n);
  }
  return true;
}

FileReplacement::~FileReplacement() {
  for (File& f : files_) f.temporary.abandon();
}

ClaimResult FileReplacement::add(const std::string& name, size_t* index, int* error_number) {
  struct stat st {};
  if (lstat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    *error_number = EISDIR;
    return ClaimResult::not_created;
  }
  File f{name, {}};
  const ClaimResult r = f.temporary.claim(temporary_name(name), error_number);
  if (r != ClaimResult::claimed) return r;
  f.temporary.set_unfinished(true);
  *index = files_.size();
  files_.push_back(std::move(f));
  return r;
}

ClaimResult FileReplacement::adopt(const std::string& name, const std::string& written,
                                   size_t* index, int* error_number) {
  struct stat st {};
  if (lstat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    *error_number = EISDIR;
    return ClaimResult::not_created;
  }
  File f{name, {}};
  const ClaimResult r = f.temporary.hold(written, error_number);
  if (r != ClaimResult::claimed) return r;
  if (!f.temporary.held()) {
    *error_number = ENOENT;
    return ClaimResult::not_created;
  }
  f.temporary.set_unfinished(true);
  *index = files_.size();
  files_.push_back(std::move(f));
  return r;
}

namespace {

// How a name was taken, to undo it.
enum class Move {
  none,
  exchanged,  // the earlier file now lies at the temporary name
  placed,     // there was no earlier file
  replaced,   // the earlier file is gone (no exchange on this file system)
};

bool unsupported(int e) {
  return e == EINVAL || e == ENOSYS || e == EOPNOTSUPP;
}

// Gives the temporary file its name, keeping the earlier file at the
// temporary name when the file system can exchange the two.
Move take_name(const std::string& temporary, const std::string& name, int* error_number) {
  const char* from = temporary.c_str();
  const char* to = name.c_str();
  struct stat st {};
  const bool earlier = lstat(to, &st) == 0;
  const unsigned flag = earlier ? RENAME_EXCHANGE : RENAME_NOREPLACE;
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, flag) == 0)
    return earlier ? Move::exchanged : Move::placed;
  if (unsupported(errno) && std::rename(from, to) == 0)
    return earlier ? Move::replaced : Move::placed;
  *error_number = errno;
  return Move::none;
}

void undo_move(Move move, const std::string& temporary, const std::string& name) {
  if (move == Move::exchanged)
    renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, name.c_str(), RENAME_EXCHANGE);
  else if (move == Move::placed)
    std::rename(name.c_str(), temporary.c_str());
}

}  // namespace

bool FileReplacement::commit(Failure* failure) {
  for (File& f : files_) {
    if (fsync(f.temporary.descriptor()) != 0) {
      *failure = {f.name, errno, true};
      return false;
    }
    struct stat st {};
    if (lstat(f.name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      *failure = {f.name, EISDIR, false};
      return false;
    }
  }
  // The names are taken with the signals held back, so that an interruption
  // cannot leave the unit half in place.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  committing = 1;
  std::vector<Move> moves(files_.size(), Move::none);
  bool ok = true;
  for (size_t i = 0; i < files_.size() && ok; ++i) {
    int e = 0;
    moves[i] = take_name(files_[i].temporary.path(), files_[i].name, &e);
    if (moves[i] == Move::none) {
      *failure = {files_[i].name, e, false};
      ok = false;
      for (size_t j = i; j-- > 0;) undo_move(moves[j], files_[j].temporary.path(), files_[j].name);
    }
  }
  if (ok) {
    for (size_t i = 0; i < files_.size(); ++i) {
      // The earlier file, now at the temporary name, goes.
      if (moves[i] == Move::exchanged) unlink(files_[i].temporary.path().c_str());
      files_[i].temporary.release();
    }
    files_.clear();
  }
  committing = 0;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return ok;
}

WholeFileWrite write_whole_file(const std::string& name, const std::string& text) {
  FileReplacement unit;
  size_t i = 0;
  int e = 0;
  const std::string temporary = temporary_name(name);
  if (unit.add(name, &i, &e) != ClaimResult::claimed)
    return {WholeFileResult::not_created, e, temporary};
  if (!write_claimed_file(unit.temporary(i), text.data(), text.size(), &e))
    return {WholeFileResult::not_written, e, temporary};
  FileReplacement::Failure failure;
  if (!unit.commit(&failure))
    return {failure.not_stored ? WholeFileResult::not_written : WholeFileResult::not_renamed,
            failure.error_number, temporary};
  return {WholeFileResult::written, 0, temporary};
}

}  // namespace kelvane
