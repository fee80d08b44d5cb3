/*
 * Passes file system calls on to Target() and, at a chosen call, returns a chosen system error
 * instead, so that tests can reach error paths. Next does the counting and decides; Refused
 * separately turns away changes in one read-only directory. Files opened here come back wrapped in
 * FaultyFile, whose calls run through the same counter as the calls on paths. Except for a file's
 * Close, a call that is failed or refused never reaches the target.
 */
#include "tests/support/faulty_file_system.h"

#include <utility>

namespace testing_support {
// A call that changes `path`: refused in the read-only directory, then
// counted as any other.
#define STOCK_CHANGE_FAULT(kind, step, path) \
  do {                                       \
    STOCK_READ_ONLY(step, path);             \
    STOCK_FAULT(kind, step, path);           \
  } while (false)

namespace {

using base::Status;

// Each call on an open file is counted, and failed, by the file system
// that opened it.
class FaultyFile : public platform::File {
 public:
  // Takes over the target file but only refers to the file system, which must therefore outlive
  // every file it has opened.
  FaultyFile(FaultyFileSystem& files, std::unique_ptr<platform::File> target)
      : files_(files), target_(std::move(target)) {}

  const std::string& Path() const override { return target_->Path(); }
  // On an injected error neither `bytes` nor `done` is touched, so a caller must look at the
  // status before using them.
  Status ReadAt(uint64_t offset, void* bytes, size_t n, size_t* done) override {
    if (const int e = files_.Next(FileCall::kRead)) return Status::System(e, "read", Path());
    return target_->ReadAt(offset, bytes, n, done);
  }
  Status Read(void* bytes, size_t n, size_t* done) override {
    if (const int e = files_.Next(FileCall::kRead)) return Status::System(e, "read", Path());
    return target_->Read(bytes, n, done);
  }
  // An injected failure writes nothing at all; it does not imitate a write that got partly
  // through. Append, SetSize and Preallocate share this kind, so they move the same count when
  // only writes are counted.
  Status WriteAt(uint64_t offset, const void* bytes, size_t n) override {
    if (const int e = files_.Next(FileCall::kWrite)) return Status::System(e, "write", Path());
    return target_->WriteAt(offset, bytes, n);
  }
  Status Append(const void* bytes, size_t n) override {
    if (const int e = files_.Next(FileCall::kWrite)) return Status::System(e, "write", Path());
    return target_->Append(bytes, n);
  }
  // Counted as kMetadata, along with Look, SetMode and SetOwner on an open file, whereas a Look by
  // path counts as kLook.
  Status Size(uint64_t* size) override {
    if (const int e = files_.Next(FileCall::kMetadata)) return Status::System(e, "stat", Path());
    return target_->Size(size);
  }
  Status Look(platform::FileFacts* facts) override {
    if (const int e = files_.Next(FileCall::kMetadata)) return Status::System(e, "stat", Path());
    return target_->Look(facts);
  }
  Status SetSize(uint64_t size) override {
    if (const int e = files_.Next(FileCall::kWrite)) return Status::System(e, "truncate", Path());
    return target_->SetSize(size);
  }
  Status Preallocate(uint64_t offset, uint64_t length) override {
    if (const int e = files_.Next(FileCall::kWrite)) return Status::System(e, "allocate", Path());
    return target_->Preallocate(offset, length);
  }
  Status SetMode(uint32_t mode) override {
    if (const int e = files_.Next(FileCall::kMetadata)) return Status::System(e, "set the mode of", Path());
    return target_->SetMode(mode);
  }
  Status SetOwner(uint32_t owner, uint32_t group) override {
    if (const int e = files_.Next(FileCall::kMetadata)) return Status::System(e, "set the owner of", Path());
    return target_->SetOwner(owner, group);
  }
  // Shares kFlush with Close and SyncDirectory: if only flushes are counted, a Sync followed by
  // Close makes calls 1 and 2, and failing call 2 hits the close.
  Status Sync() override {
    if (const int e = files_.Next(FileCall::kFlush)) return Status::System(e, "flush", Path());
    return target_->Sync();
  }
  Status Close() override {
    // The descriptor is let go whatever the close says, as a real close does.
    const int e = files_.Next(FileCall::kFlush);
    // The target is closed even when an error is due; that error then takes the place of the
    // target's own result.
    Status closed = target_->Close();
    if (e != 0) return Status::System(e, "close", Path());
    return closed;
  }
  // Only the mapping itself counts, as one read. The Mapping is handed out unwrapped, so later
  // accesses to its memory are not counted.
  Status Map(std::unique_ptr<platform::Mapping>* mapping) override {
    if (const int e = files_.Next(FileCall::kRead)) return Status::System(e, "map", Path());
    return target_->Map(mapping);
  }

 private:
  FaultyFileSystem& files_;
  std::unique_ptr<platform::File> target_;
};

}  // namespace

// Gives 0 to let the call through, else the error to report. It has to run exactly once per call,
// since asking moves the count.
int FaultyFileSystem::Next(FileCall kind) {
  // Calls of other kinds are not even counted, so with `only_` set, `failAt_` means the nth call
  // of that kind.
  if (only_ && *only_ != kind) return 0;
  ++calls_;
  // With `failAt_` 3, calls 1 and 2 pass and call 3 fails; call 4 passes again unless
  // `persistent_` is set. With 0 nothing fails, yet the calls are still counted.
  if (failAt_ == 0 || calls_ < failAt_ || (calls_ > failAt_ && !persistent_)) return 0;
  ++failed_;
  return error_;
}

// Gives the error for a path that is the read-only directory or lies below it, else 0. It leaves
// `calls_` and `failed_` alone.
int FaultyFileSystem::Refused(const std::string& path) const {
  if (readOnly_.empty()) return 0;
  // With "/a/b" read-only, "/a/b" and "/a/b/c" match but "/a/bc" does not, as a '/' must follow
  // the prefix. A directory already ending in '/', such as the root, needs no further one. The
  // size test keeps the index within the path.
  const bool below = path == readOnly_ || (path.size() > readOnly_.size() && path.starts_with(readOnly_) &&
                                           (readOnly_.back() == '/' || path[readOnly_.size()] == '/'));
  return below ? readOnlyError_ : 0;
}

// Returns from the function that uses it, and so belongs only in members returning Status. The
// do-while makes it one statement, fit for an if without braces. STOCK_CHANGE_FAULT may name it
// earlier in the file because macros are expanded where they are used.
#define STOCK_FAULT(kind, step, path)                                   \
  do {                                                                  \
    if (const int e = Next(kind)) return Status::System(e, step, path); \
  } while (false)

// A call that changes `path`, in the read-only directory.
#define STOCK_READ_ONLY(step, path)                                        \
  do {                                                                     \
    if (const int e = Refused(path)) return Status::System(e, step, path); \
  } while (false)

namespace {

// Wraps a file only after a successful open. `f` is passed as a pointer and read in here, after
// the open in the caller's argument list has filled it.
Status Wrapped(FaultyFileSystem& files, Status status, std::unique_ptr<platform::File>* f) {
  if (status.IsOk() && *f != nullptr) *f = std::make_unique<FaultyFile>(files, std::move(*f));
  return status;
}

}  // namespace

// Not checked against the read-only directory, since reading there is allowed.
Status FaultyFileSystem::OpenForReading(const std::string& p, std::unique_ptr<platform::File>* f) {
  STOCK_FAULT(FileCall::kOpen, "open", p);
  return Wrapped(*this, Target()->OpenForReading(p, f), f);
}
// The refusal comes before the count, so a refused open does not use up a call number.
Status FaultyFileSystem::OpenForWriting(const std::string& p, std::unique_ptr<platform::File>* f) {
  STOCK_CHANGE_FAULT(FileCall::kOpen, "open", p);
  return Wrapped(*this, Target()->OpenForWriting(p, f), f);
}
Status FaultyFileSystem::OpenForUpdate(const std::string& p, std::unique_ptr<platform::File>* f) {
  STOCK_CHANGE_FAULT(FileCall::kOpen, "open", p);
  return Wrapped(*this, Target()->OpenForUpdate(p, f), f);
}
Status FaultyFileSystem::CreateNew(const std::string& p, uint32_t mode, std::unique_ptr<platform::File>* f) {
  STOCK_CHANGE_FAULT(FileCall::kCreate, "create", p);
  return Wrapped(*this, Target()->CreateNew(p, mode, f), f);
}
Status FaultyFileSystem::CreateOrReplace(const std::string& p, uint32_t mode, std::unique_ptr<platform::File>* f) {
  STOCK_CHANGE_FAULT(FileCall::kCreate, "create", p);
  return Wrapped(*this, Target()->CreateOrReplace(p, mode, f), f);
}
// The final name is not known before the call, so the prefix stands in for it in the check and in
// the error.
Status FaultyFileSystem::CreateTemporary(const std::string& prefix, std::unique_ptr<platform::File>* f,
                                         std::string* p) {
  STOCK_CHANGE_FAULT(FileCall::kCreate, "create", prefix);
  return Wrapped(*this, Target()->CreateTemporary(prefix, f, p), f);
}
// Getting the stream is not counted and cannot be failed here; the calls made on it are.
std::unique_ptr<platform::File> FaultyFileSystem::StandardStream(int descriptor) {
  return std::make_unique<FaultyFile>(*this, Target()->StandardStream(descriptor));
}
// The facts are cleared before the fault, so a failed call leaves none from an earlier one.
Status FaultyFileSystem::Look(const std::string& p, platform::FileFacts* facts, bool followLink) {
  *facts = {};
  STOCK_FAULT(FileCall::kLook, "stat", p);
  return Target()->Look(p, facts, followLink);
}
// Only a question about writing is refused in the read-only directory; one about reading goes on
// to the count.
Status FaultyFileSystem::MayAccess(const std::string& p, bool write) {
  if (write) STOCK_READ_ONLY("access", p);
  STOCK_FAULT(FileCall::kLook, "access", p);
  return Target()->MayAccess(p, write);
}
// A rename changes both places, so either end in the read-only directory refuses it, and the error
// names that end. An injected fault names `from`.
Status FaultyFileSystem::Rename(const std::string& from, const std::string& to, Replace replace) {
  STOCK_READ_ONLY("rename", from);
  STOCK_READ_ONLY("rename", to);
  STOCK_FAULT(FileCall::kRename, "rename", from);
  return Target()->Rename(from, to, replace);
}
// Only `backup` is checked for the read-only directory; `p` may lie in it. Counts as a rename.
Status FaultyFileSystem::KeepBackup(const std::string& p, const std::string& backup) {
  STOCK_READ_ONLY("keep", backup);
  STOCK_FAULT(FileCall::kRename, "keep", p);
  return Target()->KeepBackup(p, backup);
}
Status FaultyFileSystem::Remove(const std::string& p) {
  STOCK_CHANGE_FAULT(FileCall::kRemove, "remove", p);
  return Target()->Remove(p);
}
Status FaultyFileSystem::MakeDirectory(const std::string& p) {
  STOCK_CHANGE_FAULT(FileCall::kDirectory, "make the directory", p);
  return Target()->MakeDirectory(p);
}
Status FaultyFileSystem::MakeTemporaryDirectory(const std::string& prefix, std::string* p) {
  STOCK_CHANGE_FAULT(FileCall::kDirectory, "make the directory", prefix);
  return Target()->MakeTemporaryDirectory(prefix, p);
}
Status FaultyFileSystem::RemoveDirectory(const std::string& p) {
  STOCK_CHANGE_FAULT(FileCall::kRemove, "remove the directory", p);
  return Target()->RemoveDirectory(p);
}
// Emptied before the fault, so a failed listing never shows names from an earlier one.
Status FaultyFileSystem::ListDirectory(const std::string& p, std::vector<std::string>* names) {
  names->clear();
  STOCK_FAULT(FileCall::kLook, "list", p);
  return Target()->ListDirectory(p, names);
}
Status FaultyFileSystem::SyncDirectory(const std::string& d) {
  STOCK_FAULT(FileCall::kFlush, "flush", d);
  return Target()->SyncDirectory(d);
}
// Shares kDirectory with the calls that make directories, and is not refused in the read-only one.
Status FaultyFileSystem::ChangeDirectory(const std::string& p) {
  STOCK_FAULT(FileCall::kDirectory, "enter", p);
  return Target()->ChangeDirectory(p);
}
// There is no path to name, so the error says ".".
Status FaultyFileSystem::WorkingDirectory(std::string* p) {
  STOCK_FAULT(FileCall::kLook, "find", ".");
  return Target()->WorkingDirectory(p);
}
// An injected error reads as a program that could not be started, and `end` is left as it was.
Status FaultyFileSystem::RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                                    const std::vector<std::string>& settings, std::chrono::milliseconds limit,
                                    platform::ProgramEnd* end) {
  STOCK_FAULT(FileCall::kProgram, "start", program);
  return Target()->RunProgram(program, arguments, settings, limit, end);
}

#undef STOCK_READ_ONLY
#undef STOCK_FAULT

}  // namespace testing_support
