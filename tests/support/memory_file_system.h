// A file system in memory (platform/file_system.h): files that are byte
// vectors, directories that are names, hard links that share one file. What
// the tools do with a directory, from the first look to the last rename,
// happens here without a byte reaching the disk, so that the fuzzer can run
// a writer thousands of times a second and a test can look at every file
// after. Wrap it in a FaultyFileSystem for the disk that fails.
//
// Paths are names in one tree: "db/CODEX.IDX", "./db" and "db/" are the
// same as they would be on a disk; the root ("", ".", "/") always exists.
// No mappings (the callers then read), no child programs, no owners; the
// standard streams take what is written and give nothing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace testing_support {

class MemoryFileSystem : public platform::FileSystem {
 public:
  using Bytes = std::vector<uint8_t>;

  MemoryFileSystem() = default;
  // A copy is a second disk: its files are its own (two names of one file
  // stay one file there).
  MemoryFileSystem(const MemoryFileSystem& other);
  MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

  // A file's bytes and facts, shared by every name linked to it.
  struct Node {
    Bytes Content;
    uint32_t Mode = 0644;
    uint64_t Inode = 0;
  };

  // The file at `path` holds `bytes` (its directory must exist); the bytes
  // of the file at `path`, nullptr when there is none.
  void Put(const std::string& path, const Bytes& bytes);
  const Bytes* Get(const std::string& path) const;
  // The names in the tree, files and directories, each as Normal() gives it.
  std::vector<std::string> Names() const;

  // `path` as a key: no "./", no doubled or trailing "/"; "" the root.
  static std::string Normal(const std::string& path);

  base::Status OpenForReading(const std::string& path, std::unique_ptr<platform::File>* file) override;
  base::Status OpenForWriting(const std::string& path, std::unique_ptr<platform::File>* file) override;
  base::Status OpenForUpdate(const std::string& path, std::unique_ptr<platform::File>* file) override;
  base::Status CreateNew(const std::string& path, uint32_t mode, std::unique_ptr<platform::File>* file) override;
  base::Status CreateOrReplace(const std::string& path, uint32_t mode,
                               std::unique_ptr<platform::File>* file) override;
  base::Status CreateTemporary(const std::string& prefix, std::unique_ptr<platform::File>* file,
                               std::string* path) override;
  std::unique_ptr<platform::File> StandardStream(int descriptor) override;
  base::Status Look(const std::string& path, platform::FileFacts* facts, bool followLink) override;
  base::Status MayAccess(const std::string& path, bool write) override;
  uint32_t NewFileMode() override { return 0644; }
  base::Status Rename(const std::string& from, const std::string& to, Replace replace) override;
  base::Status KeepBackup(const std::string& path, const std::string& backup) override;
  base::Status Remove(const std::string& path) override;
  base::Status MakeDirectory(const std::string& path) override;
  base::Status MakeTemporaryDirectory(const std::string& prefix, std::string* path) override;
  std::string TemporaryParent() override { return "/tmp"; }
  base::Status RemoveDirectory(const std::string& path) override;
  base::Status ListDirectory(const std::string& path, std::vector<std::string>* names) override;
  base::Status SyncDirectory(const std::string& directory) override;
  base::Status ChangeDirectory(const std::string& path) override;
  base::Status WorkingDirectory(std::string* path) override;
  // One process on the machine in memory: this one. A temporary name
  // carries its id, and any other id is a run that is over.
  uint32_t ProcessId() override { return kProcessId; }
  bool ProcessRunning(uint32_t id) override { return id == kProcessId; }
  bool RunsPrograms() override { return false; }
  base::Status RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& settings, std::chrono::milliseconds limit,
                          platform::ProgramEnd* end) override;

 private:
  static constexpr uint32_t kProcessId = 1;
  enum class Open { kRead, kWrite, kUpdate };
  base::Status OpenFile(const std::string& path, Open how, std::unique_ptr<platform::File>* file);
  // A new file at the normal path `key`; EEXIST when the name is taken.
  base::Status Make(const std::string& key, const std::string& shown, uint32_t mode,
                    std::unique_ptr<platform::File>* file);
  // 0 when the directory `key` lies in exists, else the error.
  int ParentMissing(const std::string& key) const;
  bool IsDirectory(const std::string& key) const { return key.empty() || directories_.count(key) != 0; }
  // Six characters no name made here had.
  std::string Unique();

  std::map<std::string, std::shared_ptr<Node>> files_;
  std::set<std::string> directories_;
  uint64_t nextInode_ = 1;
  uint64_t made_ = 0;
};

}  // namespace testing_support
