// A file system that fails where a test says: the Nth call, or every call
// from the Nth on (a full disk, a pulled stick), with a chosen error number,
// optionally counting only calls of one kind. It counts the calls it
// forwards, so that a test first learns how many calls an operation makes
// on a clean run, then fails each of them in turn.
//
// Install it with platform::SetFileSystem for the span of a test
// (FaultyFileSystem::Installed does both ends).
#pragma once

#include <optional>
#include <string>

#include "platform/file_system.h"

namespace testing_support {

enum class FileCall {
  kOpen,       // OpenForReading, OpenForWriting, OpenForUpdate
  kCreate,     // CreateNew, CreateOrReplace, CreateTemporary
  kRead,       // File::ReadAt, File::Read, File::Map
  kWrite,      // File::WriteAt, File::Append, SetSize, Preallocate
  kMetadata,   // File::Size, File::Look, SetMode, SetOwner
  kFlush,      // File::Sync, File::Close, SyncDirectory
  kLook,       // Look, MayAccess, ListDirectory, WorkingDirectory
  kRename,     // Rename, KeepBackup
  kRemove,     // Remove, RemoveDirectory
  kDirectory,  // MakeDirectory, MakeTemporaryDirectory, ChangeDirectory
  kProgram,    // RunProgram
};

class FaultyFileSystem : public platform::FileSystemWrapper {
 public:
  explicit FaultyFileSystem(platform::FileSystem* target = platform::DefaultFileSystem())
      : FileSystemWrapper(target) {}

  // Fails the `n`th counted call (1-based) with `error`; with `persistent`,
  // every counted call from the nth on. 0 fails nothing.
  void FailAt(long n, int error, bool persistent = false) {
    failAt_ = n;
    error_ = error;
    persistent_ = persistent;
  }
  // Counts (and fails) only calls of `kind`; nullopt counts every call.
  void Only(std::optional<FileCall> kind) { only_ = kind; }
  // Counting starts again from 0, and nothing fails.
  void Reset() {
    calls_ = 0;
    failed_ = 0;
    failAt_ = 0;
  }
  // Every call that would change `directory` or a name in it (a write
  // access asked, a file made or opened for writing, a rename, a backup
  // kept, a removal, a directory made) fails with `error`, as a read-only
  // mount (EROFS) or a directory this user may not write (EACCES) refuses
  // it; reads and looks go through, and none of it is counted. "" ends it.
  void ReadOnly(const std::string& directory, int error) {
    readOnly_ = directory;
    readOnlyError_ = error;
  }
  long Calls() const { return calls_; }
  // How many calls were failed.
  long Failed() const { return failed_; }

  // Installed for as long as it lives.
  class Installed {
   public:
    explicit Installed(FaultyFileSystem& files) : previous_(platform::SetFileSystem(&files)) {}
    ~Installed() { platform::SetFileSystem(previous_ == platform::DefaultFileSystem() ? nullptr : previous_); }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;

   private:
    platform::FileSystem* previous_;
  };

  // The error number the call about to be made fails with, or 0; counts it.
  int Next(FileCall kind);

  base::Status OpenForReading(const std::string& p, std::unique_ptr<platform::File>* f) override;
  base::Status OpenForWriting(const std::string& p, std::unique_ptr<platform::File>* f) override;
  base::Status OpenForUpdate(const std::string& p, std::unique_ptr<platform::File>* f) override;
  base::Status CreateNew(const std::string& p, uint32_t mode, std::unique_ptr<platform::File>* f) override;
  base::Status CreateOrReplace(const std::string& p, uint32_t mode, std::unique_ptr<platform::File>* f) override;
  base::Status CreateTemporary(const std::string& prefix, std::unique_ptr<platform::File>* f,
                               std::string* p) override;
  std::unique_ptr<platform::File> StandardStream(int descriptor) override;
  base::Status Look(const std::string& p, platform::FileFacts* facts, bool followLink) override;
  base::Status MayAccess(const std::string& p, bool write) override;
  base::Status Rename(const std::string& from, const std::string& to, Replace replace) override;
  base::Status KeepBackup(const std::string& p, const std::string& backup) override;
  base::Status Remove(const std::string& p) override;
  base::Status MakeDirectory(const std::string& p) override;
  base::Status MakeTemporaryDirectory(const std::string& prefix, std::string* p) override;
  base::Status RemoveDirectory(const std::string& p) override;
  base::Status ListDirectory(const std::string& p, std::vector<std::string>* names) override;
  base::Status SyncDirectory(const std::string& d) override;
  base::Status ChangeDirectory(const std::string& p) override;
  base::Status WorkingDirectory(std::string* p) override;
  base::Status RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& settings, std::chrono::milliseconds limit,
                          platform::ProgramEnd* end) override;

 private:
  // The read-only directory's error for a call changing `path`, or 0.
  int Refused(const std::string& path) const;

  std::string readOnly_;
  int readOnlyError_ = 0;
  long calls_ = 0;
  long failed_ = 0;
  long failAt_ = 0;
  int error_ = 0;
  bool persistent_ = false;
  std::optional<FileCall> only_;
};

}  // namespace testing_support
