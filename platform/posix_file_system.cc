// The real file system: the one place the tools' file steps reach the
// operating system. Linux-only calls (renameat2, fallocate, mkostemp) are
// tried first, each with its portable way round where the system or the
// file system lacks it.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/file_mapping.h"
#include "platform/file_system.h"

// Declared here by hand, as POSIX asks of programs that use it; RunProgram copies the child's
// settings from it.
extern char** environ;

namespace platform {
namespace {

using base::Status;

// The default argument reads errno where Failed is called, so call it straight after the step that
// failed. Where a close or other cleanup comes first, the number must be saved and passed in.
Status Failed(const char* step, const std::string& path, int error = errno) {
  return Status::System(error, step, path);
}

// Terminals and pipes are both streams; sockets end up as kOther.
FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kFile;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  if (S_ISCHR(mode) || S_ISFIFO(mode)) return FileKind::kStream;
  if (S_ISBLK(mode)) return FileKind::kBlockDevice;
  return FileKind::kOther;
}

void FactsOf(const struct stat& st, FileFacts* facts) {
  facts->Kind = S_ISLNK(st.st_mode) ? FileKind::kOther : KindOf(st.st_mode);
  facts->Size = static_cast<uint64_t>(st.st_size);
  facts->Mode = st.st_mode & 07777;
  facts->Owner = st.st_uid;
  facts->Group = st.st_gid;
  facts->Device = st.st_dev;
  facts->Inode = st.st_ino;
  facts->Modified = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
}

// The temporary files this process has made and not yet renamed or
// removed, for the signal handler to remove: fixed slots, each path written
// before its slot is marked in use and the mark taken away before the slot
// is reused, so that the handler, which may run between any two steps,
// reads only whole paths and calls nothing but unlink. A run never holds
// more than a few at once; one beyond the slots is left to the next run,
// as after a kill.
constexpr size_t kRemovedOnSignalSlots = 16;
// The signals that end this process and may be caught first: what the
// temporaries' handler and the child program's group handler take.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct RemovedOnSignal {
  volatile sig_atomic_t InUse = 0;
  char Path[PATH_MAX] = {};
};
RemovedOnSignal SignalRemovals[kRemovedOnSignalSlots];
bool RemovalHandlerInstalled = false;

extern "C" void RemoveTemporariesAndEnd(int signal) {
  for (RemovedOnSignal& slot : SignalRemovals) {
    if (slot.InUse != 0) ::unlink(slot.Path);
  }
  // Then the end the signal would have made: its default action, so that
  // the parent sees the process killed by it.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// The path as the handler unlinks it: a relative name stays right should
// the working directory change. Empty where it cannot be told.
std::string WholePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return "";
  return std::string(cwd) + "/" + path;
}

void RemoveOnSignal(const std::string& path) {
  const std::string whole = WholePath(path);
  if (whole.empty() || whole.size() >= PATH_MAX) return;
  for (RemovedOnSignal& slot : SignalRemovals) {
    if (slot.InUse != 0) continue;
    std::memcpy(slot.Path, whole.c_str(), whole.size() + 1);
    slot.InUse = 1;
    break;
  }
  if (RemovalHandlerInstalled) return;
  RemovalHandlerInstalled = true;
  for (const int signal : kEndingSignals) {
    struct sigaction action = {};
    struct sigaction previous = {};
    action.sa_handler = RemoveTemporariesAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int other : kEndingSignals) sigaddset(&action.sa_mask, other);
    ::sigaction(signal, nullptr, &previous);
    // A signal ignored (nohup's hang-up) or handled by the program itself
    // stays as it was.
    if (previous.sa_handler == SIG_DFL) ::sigaction(signal, &action, nullptr);
  }
}

// The path is no temporary any more: renamed into place, or removed.
void KeepOnSignal(const std::string& path) {
  const std::string whole = WholePath(path);
  for (RemovedOnSignal& slot : SignalRemovals) {
    if (slot.InUse != 0 && whole == slot.Path) slot.InUse = 0;
  }
}

class PosixMapping : public Mapping {
 public:
  PosixMapping(void* address, size_t size) : address_(address), size_(size) {}
  ~PosixMapping() override {
    // The guard goes before the memory does: once unmapped, the same addresses may be given to
    // another mapping.
    if (guarded_) UnguardMapping(Base());
    if (address_ != nullptr) ::munmap(address_, size_);
  }
  std::span<const uint8_t> Bytes() const override { return {Base(), size_}; }

  FileView GuardedView() override {
    // Guarded once asked for: a walk over Bytes() alone, as the tools make,
    // takes none of the few places.
    if (!guarded_) {
      view_ = GuardMapping(Base(), size_);
      guarded_ = view_.Bytes != nullptr;
    }
    return view_;
  }

 private:
  const uint8_t* Base() const { return static_cast<const uint8_t*>(address_); }

  void* address_;
  size_t size_;
  bool guarded_ = false;
  FileView view_;
};

class PosixFile : public File {
 public:
  PosixFile(int fd, std::string path, bool owned = true) : fd_(fd), path_(std::move(path)), owned_(owned) {}
  ~PosixFile() override {
    // A failure to close cannot be told from here, so a writer that must know calls Close() first.
    if (fd_ >= 0 && owned_) ::close(fd_);
  }

  const std::string& Path() const override { return path_; }

  Status ReadAt(uint64_t offset, void* bytes, size_t n, size_t* done) override {
    *done = 0;
    // Only an interrupted call is repeated. A short read goes back as it is: *done may be less
    // than n, and is 0 at the end of the file.
    for (;;) {
      const ssize_t got = ::pread(fd_, bytes, n, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return Failed("read", path_);
      *done = static_cast<size_t>(got);
      return Status::Ok();
    }
  }

  Status Read(void* bytes, size_t n, size_t* done) override {
    *done = 0;
    for (;;) {
      const ssize_t got = ::read(fd_, bytes, n);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return Failed("read", path_);
      *done = static_cast<size_t>(got);
      return Status::Ok();
    }
  }

  // Writes all n bytes or fails, in which case a first part may already be in the file. If pwrite
  // takes 60 of 100 bytes at offset 1000, the next pass writes 40 at 1060.
  Status WriteAt(uint64_t offset, const void* bytes, size_t n) override {
    const auto* at = static_cast<const uint8_t*>(bytes);
    while (n > 0) {
      const ssize_t put = ::pwrite(fd_, at, n, static_cast<off_t>(offset));
      if (put < 0 && errno == EINTR) continue;
      // A write that takes nothing sets no errno, so it is reported as a full disk; looping on it
      // might never end.
      if (put <= 0) return Failed("write", path_, put == 0 ? ENOSPC : errno);
      at += put;
      n -= static_cast<size_t>(put);
      offset += static_cast<uint64_t>(put);
    }
    return Status::Ok();
  }

  // Writes at the descriptor's current position, not necessarily the end of the file, since
  // nothing here opens with O_APPEND.
  Status Append(const void* bytes, size_t n) override {
    const auto* at = static_cast<const uint8_t*>(bytes);
    while (n > 0) {
      const ssize_t put = ::write(fd_, at, n);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return Failed("write", path_, put == 0 ? ENOSPC : errno);
      at += put;
      n -= static_cast<size_t>(put);
    }
    return Status::Ok();
  }

  Status Size(uint64_t* size) override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return Failed("stat", path_);
    *size = static_cast<uint64_t>(st.st_size);
    return Status::Ok();
  }

  Status Look(FileFacts* facts) override {
    *facts = {};
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return Failed("stat", path_);
    FactsOf(st, facts);
    return Status::Ok();
  }

  Status SetSize(uint64_t size) override {
    // A file made longer reads as zeros in the added part.
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return Failed("truncate", path_);
    return Status::Ok();
  }

  Status Preallocate(uint64_t offset, uint64_t length) override {
#ifdef __linux__
    // With mode 0, fallocate also makes the file longer when offset + length lies past its end. A
    // file system that cannot do it gives an error, which the caller must be ready for.
    if (::fallocate(fd_, 0, static_cast<off_t>(offset), static_cast<off_t>(length)) == 0) return Status::Ok();
    return Failed("allocate", path_);
#else
    (void)offset;
    (void)length;
    return Failed("allocate", path_, EOPNOTSUPP);
#endif
  }

  Status SetMode(uint32_t mode) override {
    // The mask drops the file type that st_mode carries: 0100644 becomes 0644. Unlike the mode
    // given at creation, fchmod's is not narrowed by the umask.
    if (::fchmod(fd_, static_cast<mode_t>(mode & 07777)) != 0) return Failed("set the mode of", path_);
    return Status::Ok();
  }

  Status SetOwner(uint32_t owner, uint32_t group) override {
    // Changing the owner can clear the set-user-ID and set-group-ID bits, so a caller that wants
    // both sets the mode afterwards.
    if (::fchown(fd_, static_cast<uid_t>(owner), static_cast<gid_t>(group)) != 0) {
      return Failed("set the owner of", path_);
    }
    return Status::Ok();
  }

  Status Sync() override {
    if (::fsync(fd_) != 0) return Failed("flush", path_);
    return Status::Ok();
  }

  Status Close() override {
    if (fd_ < 0) return Status::Ok();
    // Forgotten before it is closed, even if close fails: the number may soon belong to another
    // file, and the destructor must not close that one. A second Close() finds -1 and does
    // nothing.
    const int fd = std::exchange(fd_, -1);
    if (owned_ && ::close(fd) != 0) return Failed("close", path_);
    return Status::Ok();
  }

  Status Map(std::unique_ptr<Mapping>* mapping) override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return Failed("stat", path_);
    if (!S_ISREG(st.st_mode)) return Failed("map", path_, ENODEV);
    const auto size = static_cast<size_t>(st.st_size);
    if (size == 0) {
      *mapping = std::make_unique<PosixMapping>(nullptr, 0);
      return Status::Ok();
    }
    // Shared: the page cache's own pages, so writes made through the file
    // since are seen.
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED) return Failed("map", path_);
    // Read ahead: the reader walks all of it. And the kernel may map what
    // it caches in large pieces whole, which takes fewer faults (measured:
    // a millisecond or two of the largest database's report).
    ::madvise(p, size, MADV_WILLNEED);
    ::madvise(p, size, MADV_HUGEPAGE);
    *mapping = std::make_unique<PosixMapping>(p, size);
    return Status::Ok();
  }

 private:
  int fd_;
  std::string path_;
  bool owned_;
};

// Takes over `fd`. A negative one leaves *file as it was and reports the errno that open has just
// set.
Status Opened(int fd, const char* step, const std::string& path, std::unique_ptr<File>* file) {
  if (fd < 0) return Failed(step, path);
  *file = std::make_unique<PosixFile>(fd, path);
  return Status::Ok();
}

// Copies `from` to a new file `to` with `from`'s permission bits, flushed;
// nothing is left at `to` on a failure.
Status CopyFile(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Failed("open", from);
  // O_EXCL keeps an existing `to` from being overwritten, and means the unlink at the end removes
  // only a file made here. Until the copy is complete only the owner may read it.
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    // Built before `in` is closed, since close could change errno.
    const Status status = Failed("create", to);
    ::close(in);
    return status;
  }
  PosixFile output(out, to);
  std::vector<uint8_t> buffer(1 << 16);
  uint64_t offset = 0;
  // The first step that failed, taken where it failed.
  Status status;
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      status = Failed("read", from);
      break;
    }
    if (n == 0) break;
    status = output.WriteAt(offset, buffer.data(), static_cast<size_t>(n));
    if (!status.IsOk()) break;
    offset += static_cast<uint64_t>(n);
  }
  struct stat st {};
  if (status.IsOk() && ::fstat(in, &st) != 0) status = Failed("stat", from);
  // The final permission bits come only after the contents, and before the flush, so that Sync
  // covers both.
  if (status.IsOk()) status = output.SetMode(st.st_mode & 07777);
  if (status.IsOk()) status = output.Sync();
  // The close runs whatever happened before; its error counts only when no earlier step failed.
  if (Status closed = output.Close(); status.IsOk()) status = std::move(closed);
  ::close(in);
  if (!status.IsOk()) ::unlink(to.c_str());
  return status;
}

// The group of the child program running now (0: none), for the handler of
// the signals that end this process: a child in a group of its own is not
// ended by them with this process, so the handler ends it first.
volatile sig_atomic_t RunningGroup = 0;
struct sigaction PreviousEndingActions[std::size(kEndingSignals)];

void EndRunningGroup(int signal) {
  if (const pid_t group = RunningGroup; group > 0) ::kill(-group, SIGKILL);
  // Then the signal does what it did before: ends the process, or runs the
  // handler that was there (the terminal put back, say).
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
    if (kEndingSignals[i] == signal) ::sigaction(signal, &PreviousEndingActions[i], nullptr);
  }
  ::raise(signal);
}

// While a child program runs: the ending signals held off until its group
// is known, then caught to end that group; afterwards as they were. A
// signal the process ignores (started under nohup) stays ignored.
class ChildGroupGuard {
 public:
  ChildGroupGuard() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : kEndingSignals) sigaddset(&ending, signal);
    ::pthread_sigmask(SIG_BLOCK, &ending, &mask_);
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
      ::sigaction(kEndingSignals[i], nullptr, &PreviousEndingActions[i]);
      if (PreviousEndingActions[i].sa_handler == SIG_IGN) continue;
      struct sigaction action {};
      action.sa_handler = EndRunningGroup;
      sigemptyset(&action.sa_mask);
      ::sigaction(kEndingSignals[i], &action, nullptr);
    }
  }
  ~ChildGroupGuard() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : kEndingSignals) sigaddset(&ending, signal);
    ::pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    RunningGroup = 0;
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
      ::sigaction(kEndingSignals[i], &PreviousEndingActions[i], nullptr);
    }
    ::pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
  }
  ChildGroupGuard(const ChildGroupGuard&) = delete;
  ChildGroupGuard& operator=(const ChildGroupGuard&) = delete;

  // The mask the child starts with: this process's own before the guard.
  const sigset_t& ChildMask() const { return mask_; }

  // The child's group from now on (0: none any more); a signal held off
  // since the guard began arrives now, and ends it.
  void Running(pid_t group) {
    RunningGroup = group;
    if (group != 0) ::pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
  }

 private:
  sigset_t mask_;
};

class PosixFileSystem : public FileSystem {
 public:
  Status OpenForReading(const std::string& path, std::unique_ptr<File>* file) override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Failed("open", path);
    struct stat st {};
    // A directory opens for reading without an error, so it has to be looked for. Opening one for
    // writing fails by itself, which is why the other calls have no such step.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      // st starts as zeros, so after a failed fstat it is no directory and errno is taken. The
      // number is saved before close can change it.
      const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
      ::close(fd);
      return Failed("open", path, error);
    }
    *file = std::make_unique<PosixFile>(fd, path);
    return Status::Ok();
  }

  Status OpenForWriting(const std::string& path, std::unique_ptr<File>* file) override {
    return Opened(::open(path.c_str(), O_WRONLY | O_CLOEXEC), "open", path, file);
  }

  Status OpenForUpdate(const std::string& path, std::unique_ptr<File>* file) override {
    return Opened(::open(path.c_str(), O_RDWR | O_CLOEXEC), "open", path, file);
  }

  Status CreateNew(const std::string& path, uint32_t mode, std::unique_ptr<File>* file) override {
    // O_EXCL makes the check and the creation one step: an existing name, even a dangling link,
    // gives EEXIST. The umask narrows `mode`.
    return Opened(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode)), "create",
                  path, file);
  }

  Status CreateOrReplace(const std::string& path, uint32_t mode, std::unique_ptr<File>* file) override {
    // `mode` counts only for a file that is made; one that exists is emptied and keeps its own.
    return Opened(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode)),
                  "create", path, file);
  }

  Status CreateTemporary(const std::string& prefix, std::unique_ptr<File>* file, std::string* path) override {
    std::string name = prefix + std::to_string(::getpid()) + "-XXXXXX";
#ifdef __linux__
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
#else
    const int fd = ::mkstemp(name.data());
    if (fd >= 0) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
#endif
    if (fd < 0) return Failed("create", prefix);
    *path = name;
    *file = std::make_unique<PosixFile>(fd, name);
    RemoveOnSignal(name);
    return Status::Ok();
  }

  std::unique_ptr<File> StandardStream(int descriptor) override {
    return std::make_unique<PosixFile>(descriptor, descriptor == STDOUT_FILENO  ? "standard output"
                                                   : descriptor == STDIN_FILENO ? "standard input"
                                                                                : "descriptor",
                                       false);
  }

  Status Look(const std::string& path, FileFacts* facts, bool followLink) override {
    *facts = {};
    struct stat st {};
    const char* name = path.empty() ? "." : path.c_str();
    if ((followLink ? ::stat(name, &st) : ::lstat(name, &st)) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return Status::Ok();
      return Failed("stat", path);
    }
    FactsOf(st, facts);
    return Status::Ok();
  }

  Status MayAccess(const std::string& path, bool write) override {
    const char* name = path.empty() ? "." : path.c_str();
    // Asked for the effective user, by whom open is judged as well; plain access() would ask for
    // the real one. For writing, only the write permission is checked.
    if (::faccessat(AT_FDCWD, name, write ? W_OK : R_OK, AT_EACCESS) != 0) return Failed("access", path);
    return Status::Ok();
  }

  uint32_t NewFileMode() override {
    // The mask can be read only by setting it, so it is put back at once. With a mask of 022 the
    // result is 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
  }

  Status Rename(const std::string& from, const std::string& to, Replace replace) override {
    // Before the rename: a signal between the two leaves a temporary for
    // the next run, never removes the file in place.
    KeepOnSignal(from);
    if (replace == Replace::kYes) {
      if (::rename(from.c_str(), to.c_str()) != 0) return Failed("rename", from);
      return Status::Ok();
    }
    // A link fails when `to` exists, so a file that appeared meanwhile is
    // never replaced.
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return Status::Ok();
    }
    if (errno == EEXIST) return Failed("rename", from);
#ifdef RENAME_NOREPLACE
    // A file system without hard links.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Status::Ok();
#endif
    return Failed("rename", from);
  }

  Status KeepBackup(const std::string& path, const std::string& backup) override {
    // A link makes `backup` a second name of the same file, so `path` must then be replaced by a
    // rename; writing into it would change the backup too. A `backup` that exists is never
    // overwritten: the link fails, and so does the copy.
    if (::link(path.c_str(), backup.c_str()) == 0) return Status::Ok();
    // Whatever kept the link from being made, the copy is what says whether
    // the old file can be kept at all: its error is the one to tell.
    return CopyFile(path, backup);
  }

  Status Remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return Failed("remove", path);
    KeepOnSignal(path);
    return Status::Ok();
  }

  Status MakeDirectory(const std::string& path) override {
    // The umask narrows 0777, and the parent directory has to exist.
    if (::mkdir(path.c_str(), 0777) != 0) return Failed("make the directory", path);
    return Status::Ok();
  }

  Status MakeTemporaryDirectory(const std::string& prefix, std::string* path) override {
    std::string name = prefix + std::to_string(::getpid()) + "-XXXXXX";
    if (::mkdtemp(name.data()) == nullptr) return Failed("make the directory", prefix);
    *path = name;
    return Status::Ok();
  }

  std::string TemporaryParent() override {
    const char* base = std::getenv("TMPDIR");
    std::string parent = base != nullptr && base[0] != '\0' ? base : "/tmp";
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    return parent;
  }

  Status RemoveDirectory(const std::string& path) override {
    if (::rmdir(path.c_str()) != 0) return Failed("remove the directory", path);
    return Status::Ok();
  }

  uint32_t ProcessId() override { return static_cast<uint32_t>(::getpid()); }

  bool ProcessRunning(uint32_t id) override {
    if (id == 0 || id > static_cast<uint32_t>(INT_MAX)) return false;
    // EPERM: it runs, as another user's.
    return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
  }

  Status ListDirectory(const std::string& path, std::vector<std::string>* names) override {
    names->clear();
    DIR* dir = ::opendir(path.empty() ? "." : path.c_str());
    if (dir == nullptr) return Failed("list", path);
    // readdir returns null both at the end and on an error; only errno tells them apart, so it is
    // cleared first and saved before closedir. Names come in the directory's own order, and a
    // failure part way leaves those already read.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names->push_back(name);
    }
    const int error = errno;
    ::closedir(dir);
    return Status::System(error, "list", path);
  }

  // Flushing a file does not secure its name: after a creation or rename, the directory holding
  // the entry needs its own fsync.
  Status SyncDirectory(const std::string& directory) override {
    const std::string name = directory.empty() ? "." : directory;
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Failed("open", name);
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return Status::System(error, "flush", name);
  }

  Status ChangeDirectory(const std::string& path) override {
    // The current directory belongs to the whole process, so every relative path used afterwards
    // means another place; files already open are not affected.
    if (::chdir(path.c_str()) != 0) return Failed("enter", path);
    return Status::Ok();
  }

  Status WorkingDirectory(std::string* path) override {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return Failed("find", ".");
    *path = cwd;
    return Status::Ok();
  }

  bool RunsPrograms() override { return true; }

  Status RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& settings, std::chrono::milliseconds limit,
                    ProgramEnd* end) override {
    *end = {};
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The process's settings, those named in `settings` replaced.
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view setting(*e);
      bool replaced = false;
      for (const std::string& s : settings) {
        const size_t equals = s.find('=');
        if (setting.substr(0, equals + 1) == std::string_view(s).substr(0, equals + 1)) replaced = true;
      }
      if (!replaced) environment.emplace_back(setting);
    }
    environment.insert(environment.end(), settings.begin(), settings.end());
    std::vector<char*> envp;
    for (std::string& s : environment) envp.push_back(s.data());
    envp.push_back(nullptr);

    const auto deadline = std::chrono::steady_clock::now() + limit;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return Failed("start", program);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    // A group of its own: a terminal's Ctrl-C reaches this process alone,
    // which ends the child's whole group itself (ChildGroupGuard).
    ChildGroupGuard guard;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setsigmask(&attributes, &guard.ChildMask());
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
      ::close(pipeFds[0]);
      return Failed("start", program, spawned);
    }
    guard.Running(pid);

    // Told of the child's end by a descriptor where the kernel has them
    // (Linux 5.3 on); else the end is looked for every 10 ms.
#ifdef SYS_pidfd_open
    const int endFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    const int endFd = -1;
#endif
    char buffer[512];
    const auto take = [&](int fd) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0 && end->ErrorOutput.size() < 4096) end->ErrorOutput.append(buffer, static_cast<size_t>(n));
      return n > 0 || (n < 0 && errno == EINTR);
    };
    bool errorOpen = true;
    for (;;) {
      siginfo_t info{};
      if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) break;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        end->TimedOut = true;
        break;
      }
      pollfd waits[2];
      nfds_t count = 0;
      if (errorOpen) waits[count++] = {pipeFds[0], POLLIN, 0};
      if (endFd >= 0) waits[count++] = {endFd, POLLIN, 0};
      int wait = static_cast<int>(std::min<int64_t>(left.count(), 60'000));
      if (endFd < 0) wait = std::min(wait, 10);
      if (::poll(waits, count, wait) > 0 && errorOpen && waits[0].revents != 0) errorOpen = take(pipeFds[0]);
    }
    // The leader, ended or hung, still holds its number, so the group is
    // still its own: whatever of it runs on goes now.
    ::kill(-pid, SIGKILL);
    // What is left in the pipe; a process that left the group and holds the
    // pipe open keeps nothing waiting for long.
    while (errorOpen) {
      pollfd wait = {pipeFds[0], POLLIN, 0};
      errorOpen = ::poll(&wait, 1, 100) > 0 && take(pipeFds[0]);
    }
    ::close(pipeFds[0]);
    if (endFd >= 0) ::close(endFd);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    guard.Running(0);
    end->Exited = WIFEXITED(status);
    end->ExitCode = end->Exited ? WEXITSTATUS(status) : 0;
    end->Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return Status::Ok();
  }
};

}  // namespace

// A POSIX stream has no text mode: bytes already.
void KeepStandardStreamsAsBytes() {}

std::string ToolSetting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

FileSystem* DefaultFileSystem() {
  // Made on the first call and shared by all callers, who must not delete it.
  static PosixFileSystem files;
  return &files;
}

}  // namespace platform
