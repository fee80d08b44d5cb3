// Files and directories, as the programs and the tools see them.
//
// Every file step goes through the one FileSystem installed for the process
// (Files()): the programs' record files and disk images (the Env's file
// calls, file_table.h), the DOS name look-ups (dos_name.h), and every step
// of the tools (stockdb's reads, its new files beside the old ones, the
// renames that put them in place, the backups, the child programs that
// write into disk images; stockgen's, storewalk's and lptview's files). A
// port to another system writes one FileSystem. PosixFileSystem
// (posix_file_system.cc) is the real one; a test installs a
// FileSystemWrapper around it that fails the call it cares about, the way a
// disk that is full or a stick that is pulled would.
//
// Every call returns a base::Status: success, or the error number with the
// step ("open", "write", "rename to STOCKDAT.BAK") and the path it was
// given. Nothing here prints; the caller composes what the user reads.
//
// Records are not read a call each: the programs copy them out of a
// mapping's guarded view (Mapping::GuardedView, file_view.h), the tools
// walk one (Mapping::Bytes) or read whole blocks.
#pragma once

#include <cstddef>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/status.h"
#include "platform/file_view.h"

namespace platform {

enum class FileKind {
  kMissing,      // nothing of that name (or a link that leads nowhere, followed)
  kFile,         // a regular file
  kDirectory,
  kStream,       // a character device or a named pipe: written into, never replaced
  kBlockDevice,  // a disk: never written as a file
  kOther,        // a socket, or a link looked at without following it
};

// What a look at a name finds. Identity (Device, Inode) tells one file under
// two names.
struct FileFacts {
  FileKind Kind = FileKind::kMissing;
  uint64_t Size = 0;
  uint32_t Mode = 0;  // permission bits (07777)
  uint32_t Owner = 0;
  uint32_t Group = 0;
  uint64_t Device = 0;
  uint64_t Inode = 0;
  // When its bytes last changed, in nanoseconds since 1970 (UTC), as finely
  // as the file system keeps it: with Size, what tells that another program
  // wrote the file.
  int64_t Modified = 0;
};

// A read-only view of a whole file, valid until it is destroyed. It shows
// the file's bytes as the page cache holds them, so writes made through the
// file meanwhile are seen. On Windows, while it lives, no other file can be
// renamed over the file's name, nor the file cut short through Windows on
// this machine (a share's server still cuts it, as Wine's Unix side does):
// a writer lets go of its views of the files it replaces first.
class Mapping {
 public:
  virtual ~Mapping() = default;
  // The bytes as they are. Reading them directly is unguarded: a file that
  // another program shrinks meanwhile ends the process (SIGBUS) when a
  // vanished page is touched.
  virtual std::span<const uint8_t> Bytes() const = 0;
  // The same bytes guarded against exactly that, to copy out of with
  // CopyFromView (file_view.h), valid while the mapping lives: once the
  // file shrinks under it the view is lost, every copy from it fails, and
  // the caller reads the file as it now is. An empty view where they cannot
  // be guarded (every guarded place taken); the caller then reads too.
  virtual FileView GuardedView() = 0;
};

// One open file. Destroying it closes it, and a failure of that close is
// lost: a writer that must know its bytes arrived calls Close().
class File {
 public:
  virtual ~File() = default;

  // The path it was opened by, for messages.
  virtual const std::string& Path() const = 0;

  // Reads up to n bytes at offset; *done is how many arrived (0 at the end).
  virtual base::Status ReadAt(uint64_t offset, void* bytes, size_t n, size_t* done) = 0;
  // Reads up to n bytes where the last read ended: for a stream (a pipe,
  // standard input), which has no offsets.
  virtual base::Status Read(void* bytes, size_t n, size_t* done) = 0;
  // Writes all n bytes at offset, or fails; a write that takes nothing fails
  // with ENOSPC.
  virtual base::Status WriteAt(uint64_t offset, const void* bytes, size_t n) = 0;
  // Writes all n bytes where the last write ended: for a stream (standard
  // output, a pipe, a terminal), which has no offsets.
  virtual base::Status Append(const void* bytes, size_t n) = 0;

  virtual base::Status Size(uint64_t* size) = 0;
  // What the open file is now, as Look tells it of a name, whatever name it
  // has meanwhile: a reader that keeps a file open tells by its size and
  // modification time whether another program wrote it under it.
  virtual base::Status Look(FileFacts* facts) = 0;
  // Cuts or extends the file to `size` bytes.
  virtual base::Status SetSize(uint64_t size) = 0;
  // Allocates the blocks of [offset, offset + length) ahead of the writes
  // that fill them. Fails (EOPNOTSUPP) where the file system cannot; the
  // writes work as well without, only slower.
  virtual base::Status Preallocate(uint64_t offset, uint64_t length) = 0;

  // Permission bits and owner. Only the superuser may give a file away:
  // SetOwner fails with EPERM for anyone else.
  virtual base::Status SetMode(uint32_t mode) = 0;
  virtual base::Status SetOwner(uint32_t owner, uint32_t group) = 0;

  // The file's bytes on the disk.
  virtual base::Status Sync() = 0;
  // Closes it; the error of the close is the last word on the writes.
  virtual base::Status Close() = 0;

  // A read-only mapping of the whole file, where one can be made: a regular
  // file not empty (an empty one maps to no bytes). Fails (ENODEV) for a
  // stream, or where the system refuses; the caller then reads.
  virtual base::Status Map(std::unique_ptr<Mapping>* mapping) = 0;
};

// How a child program ended, and what it said on standard error (the first
// few KiB).
struct ProgramEnd {
  bool Exited = false;  // by exit(); otherwise by a signal
  int ExitCode = 0;
  int Signal = 0;
  // Still running when its time was up, and so killed (Signal SIGKILL).
  bool TimedOut = false;
  std::string ErrorOutput;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // --- Opening. A path is taken as written (DOS names: dos_name.h).

  // An existing file (or stream) for reading; a directory fails with EISDIR.
  virtual base::Status OpenForReading(const std::string& path, std::unique_ptr<File>* file) = 0;
  // An existing file or stream for writing; never creates one.
  virtual base::Status OpenForWriting(const std::string& path, std::unique_ptr<File>* file) = 0;
  // An existing file for reading and writing; never creates one.
  virtual base::Status OpenForUpdate(const std::string& path, std::unique_ptr<File>* file) = 0;
  // A file that does not exist yet, with `mode` (less the umask); EEXIST
  // when something of that name does.
  virtual base::Status CreateNew(const std::string& path, uint32_t mode, std::unique_ptr<File>* file) = 0;
  // A file created, or an existing one cut to empty.
  virtual base::Status CreateOrReplace(const std::string& path, uint32_t mode, std::unique_ptr<File>* file) = 0;
  // A new file of a name no other has, `prefix` followed by this process's
  // id, a '-' and six characters ("dir/.CODEX.IDX.rebuild-" gives
  // "dir/.CODEX.IDX.rebuild-4711-a8Zq1x"), readable by its owner alone until
  // SetMode says otherwise. *path is its name. Until it is renamed or
  // removed through this FileSystem, an interrupt, hang-up or termination
  // signal removes it before the process ends (where the system has such
  // signals: not on Windows); a run killed outright leaves it, and its name
  // tells the next run whose it was (ProcessRunning).
  virtual base::Status CreateTemporary(const std::string& prefix, std::unique_ptr<File>* file,
                                       std::string* path) = 0;
  // A stream the process already holds (standard input or output, by its
  // descriptor), written with Append; destroying the File leaves it open.
  virtual std::unique_ptr<File> StandardStream(int descriptor) = 0;

  // --- Names.

  // What `path` is; a missing one is no failure (kMissing). `followLink`
  // false looks at a symbolic link itself.
  virtual base::Status Look(const std::string& path, FileFacts* facts, bool followLink = true) = 0;
  // Whether this process may write (else read) `path`, by its effective ids:
  // success, or the error number (EACCES, EROFS, ENOENT) that says why not.
  virtual base::Status MayAccess(const std::string& path, bool write) = 0;
  // The permission bits a newly created file gets here (0666 less the umask).
  virtual uint32_t NewFileMode() = 0;

  enum class Replace { kYes, kNo };
  // Renames `from` to `to`. With Replace::kNo an existing `to` is never
  // replaced, even one that appears meanwhile (EEXIST), also on a file system
  // without hard links.
  virtual base::Status Rename(const std::string& from, const std::string& to, Replace replace) = 0;
  // Keeps the file at `path` as `backup` (which must not exist) before a new
  // file takes its name: a hard link, or where the file system has none (a
  // FAT mount of a DOS disk) a flushed copy with the file's permission bits.
  // A failed copy leaves nothing at `backup`.
  virtual base::Status KeepBackup(const std::string& path, const std::string& backup) = 0;
  // Removes a file (not a directory).
  virtual base::Status Remove(const std::string& path) = 0;

  // --- Directories.

  // EEXIST when something of that name exists.
  virtual base::Status MakeDirectory(const std::string& path) = 0;
  // A new directory of a name no other has, `prefix` followed by this
  // process's id, a '-' and six characters, open to its owner alone. *path
  // is its name.
  virtual base::Status MakeTemporaryDirectory(const std::string& prefix, std::string* path) = 0;
  // Where this user's temporary files go: TMPDIR, else /tmp, on POSIX; the
  // user's temporary folder on Windows. No separator at the end.
  virtual std::string TemporaryParent() = 0;
  // Removes an empty directory (ENOTEMPTY otherwise).
  virtual base::Status RemoveDirectory(const std::string& path) = 0;
  // The names in a directory, "." and ".." left out, in no order.
  virtual base::Status ListDirectory(const std::string& path, std::vector<std::string>* names) = 0;
  // Makes the renames and links in `directory` ("" for the working one)
  // durable.
  virtual base::Status SyncDirectory(const std::string& directory) = 0;
  // Makes `path` the working directory.
  virtual base::Status ChangeDirectory(const std::string& path) = 0;
  // The working directory's path.
  virtual base::Status WorkingDirectory(std::string* path) = 0;

  // --- Processes: whose a temporary file is.

  // This process's id, as the temporary names carry it.
  virtual uint32_t ProcessId() = 0;
  // Whether a process of that id runs on this machine now. An id is used
  // again once its process has ended, so true says only that the temporary
  // may still be in use; false, that its run is over.
  virtual bool ProcessRunning(uint32_t id) = 0;

  // --- Child programs: mtools' writers of disk images.

  // Whether RunProgram can start a program at all on this system. Where it
  // cannot (the Windows port, for which mtools has no build), a writer into
  // a disk image refuses before it makes anything, instead of failing at its
  // first copy into the image.
  virtual bool RunsPrograms() = 0;

  // Runs `program` (found on PATH) with `arguments` as they are (no shell),
  // standard input and output the null device, standard error captured,
  // with the process's settings and `settings` ("NAME=value") over them;
  // waits for it to end, for `limit` at most. Fails only when it cannot be
  // started (ENOENT: not installed); how it ended is *end's.
  //
  // The program runs in a process group of its own, so that what it starts
  // ends with it: once `limit` has passed the whole group is killed
  // (end->TimedOut), and so it is when this process is ended meanwhile by a
  // signal it can catch (SIGINT, SIGTERM, SIGHUP), before that signal ends
  // this process as it would have. A program that hangs, as mtools does on
  // some damaged FATs, then holds up neither the caller nor the machine.
  virtual base::Status RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                                  const std::vector<std::string>& settings, std::chrono::milliseconds limit,
                                  ProgramEnd* end) = 0;
};

// Forwards every call to another FileSystem; a fake overrides what it needs.
class FileSystemWrapper : public FileSystem {
 public:
  explicit FileSystemWrapper(FileSystem* target) : target_(target) {}
  FileSystem* Target() const { return target_; }

  base::Status OpenForReading(const std::string& p, std::unique_ptr<File>* f) override {
    return target_->OpenForReading(p, f);
  }
  base::Status OpenForWriting(const std::string& p, std::unique_ptr<File>* f) override {
    return target_->OpenForWriting(p, f);
  }
  base::Status OpenForUpdate(const std::string& p, std::unique_ptr<File>* f) override {
    return target_->OpenForUpdate(p, f);
  }
  base::Status CreateNew(const std::string& p, uint32_t mode, std::unique_ptr<File>* f) override {
    return target_->CreateNew(p, mode, f);
  }
  base::Status CreateOrReplace(const std::string& p, uint32_t mode, std::unique_ptr<File>* f) override {
    return target_->CreateOrReplace(p, mode, f);
  }
  base::Status CreateTemporary(const std::string& prefix, std::unique_ptr<File>* f, std::string* p) override {
    return target_->CreateTemporary(prefix, f, p);
  }
  std::unique_ptr<File> StandardStream(int descriptor) override { return target_->StandardStream(descriptor); }
  base::Status Look(const std::string& p, FileFacts* facts, bool followLink) override {
    return target_->Look(p, facts, followLink);
  }
  base::Status MayAccess(const std::string& p, bool write) override { return target_->MayAccess(p, write); }
  uint32_t NewFileMode() override { return target_->NewFileMode(); }
  base::Status Rename(const std::string& from, const std::string& to, Replace replace) override {
    return target_->Rename(from, to, replace);
  }
  base::Status KeepBackup(const std::string& p, const std::string& backup) override {
    return target_->KeepBackup(p, backup);
  }
  base::Status Remove(const std::string& p) override { return target_->Remove(p); }
  base::Status MakeDirectory(const std::string& p) override { return target_->MakeDirectory(p); }
  base::Status MakeTemporaryDirectory(const std::string& prefix, std::string* p) override {
    return target_->MakeTemporaryDirectory(prefix, p);
  }
  std::string TemporaryParent() override { return target_->TemporaryParent(); }
  base::Status RemoveDirectory(const std::string& p) override { return target_->RemoveDirectory(p); }
  base::Status ListDirectory(const std::string& p, std::vector<std::string>* names) override {
    return target_->ListDirectory(p, names);
  }
  base::Status SyncDirectory(const std::string& d) override { return target_->SyncDirectory(d); }
  base::Status ChangeDirectory(const std::string& p) override { return target_->ChangeDirectory(p); }
  base::Status WorkingDirectory(std::string* p) override { return target_->WorkingDirectory(p); }
  uint32_t ProcessId() override { return target_->ProcessId(); }
  bool ProcessRunning(uint32_t id) override { return target_->ProcessRunning(id); }
  bool RunsPrograms() override { return target_->RunsPrograms(); }
  base::Status RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& settings, std::chrono::milliseconds limit,
                          ProgramEnd* end) override {
    return target_->RunProgram(program, arguments, settings, limit, end);
  }

 private:
  FileSystem* target_;
};

// Makes the process's standard input, output and error carry bytes as they
// are, where the system's C library would change the line ends of a text
// stream (Windows writes "\r\n" for each "\n"): what a tool says or writes
// through stdio is then the same bytes on every system, as what it writes
// through StandardStream is. Called once at the tool's start.
void KeepStandardStreamsAsBytes();

// A setting (an environment variable such as STOCK_CODEPAGE) as a tool
// reads it, in UTF-8; "" when it is unset or empty. The report programs
// read theirs through their Env (Env::Setting).
std::string ToolSetting(const char* name);

// The machine's file system (posix_file_system.cc, or another system's in
// its own file). One instance for the process.
FileSystem* DefaultFileSystem();
// The FileSystem every tool uses; DefaultFileSystem() until replaced.
FileSystem* Files();
// Installs `files` (nullptr restores the default); returns the one it
// replaced.
FileSystem* SetFileSystem(FileSystem* files);

}  // namespace platform
