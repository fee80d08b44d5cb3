// The real file system on Windows: the one place the programs' and the
// tools' file steps reach the system there. Paths are UTF-8 and go to the
// wide-character calls; errors come back as the errno values the callers
// already tell apart.
//
// Files are opened sharing reading, writing and deleting with everyone: a
// maintaining program (in an emulator, say) may keep the stock files open
// while a report reads them, as it could under DOS.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "platform/file_mapping.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/windows_error.h"
#include "platform/windows_text.h"

namespace platform {
namespace {

using base::Status;

// Sharing deletion as well as reading and writing lets another program rename or remove a file
// while one of our handles has it open. Without it, replacing a file by Rename would be refused as
// long as a reader held the old one.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The default for the error is evaluated anew at each call, so it picks up the last Win32 failure
// of the calling thread. A caller that runs another Win32 call between the failure and this one
// must save the code first and pass it in, as Sync and KeepBackup do.
Status Failed(const char* step, const std::string& path, DWORD error = GetLastError()) {
  return Status::System(ErrnoOfWindowsError(error), step, path);
}

// A file time (100 ns since 1601) as FileFacts::Modified has it.
int64_t NanosecondsSince1970(const FILETIME& time) {
  constexpr int64_t kTicksFrom1601To1970 = 116444736000000000;
  // The high half is widened to 64 bits before the shift, since shifting a 32-bit value by 32 is
  // undefined.
  const int64_t ticks = static_cast<int64_t>(uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime);
  // The subtraction is signed, so a time before 1970 comes out negative. A time 10,000,000 ticks
  // past the 1970 mark gives 1,000,000,000 ns, one second.
  return (ticks - kTicksFrom1601To1970) * 100;
}

// Owns the section and the view that WindowsFile::Map hands it, and stays usable after the file's
// own handle is closed. For an empty file both are null and the size is 0, which the destructor
// allows for.
class WindowsMapping : public Mapping {
 public:
  WindowsMapping(HANDLE section, const uint8_t* view, size_t size) : section_(section), view_(view), size_(size) {}
  ~WindowsMapping() override {
    // The guard goes before the view. Once unmapped, the address range may be given to something
    // else, and a fault there would be taken for one in this mapping.
    if (guarded_) UnguardMapping(view_);
    if (view_ != nullptr) UnmapViewOfFile(view_);
    if (section_ != nullptr) CloseHandle(section_);
  }
  std::span<const uint8_t> Bytes() const override { return {view_, size_}; }

  FileView GuardedView() override {
    // Guarded once asked for, as on POSIX: a walk over Bytes() alone takes
    // none of the few places.
    if (!guarded_) {
      guardedView_ = GuardMapping(view_, size_);
      // When GuardMapping gives no view, the flag stays false: the destructor then has nothing to
      // unguard, and the next call asks again.
      guarded_ = guardedView_.Bytes != nullptr;
    }
    return guardedView_;
  }

 private:
  HANDLE section_;
  const uint8_t* view_;
  size_t size_;
  bool guarded_ = false;
  FileView guardedView_;
};

// One open handle and the path used in its error messages. ReadAt and WriteAt carry their offset
// in an OVERLAPPED, while Read and Append go on from the handle's own position. These handles are
// synchronous, so an offset call moves that position too; mixing the two kinds on one file needs
// care.
class WindowsFile : public File {
 public:
  WindowsFile(HANDLE handle, std::string path, bool owned = true)
      : handle_(handle), path_(std::move(path)), owned_(owned) {}
  ~WindowsFile() override {
    if (handle_ != INVALID_HANDLE_VALUE && owned_) CloseHandle(handle_);
  }

  const std::string& Path() const override { return path_; }

  // Makes a single request, so fewer than n bytes may arrive without an error. Ok with *done at 0
  // for a nonzero n means the offset is at or past the end of the file.
  Status ReadAt(uint64_t offset, void* bytes, size_t n, size_t* done) override {
    *done = 0;
    OVERLAPPED at{};
    // The 64-bit offset is split in halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    // ReadFile takes a 32-bit count. Without the cap, a request of exactly 4 GiB would be cut to 0
    // and look like the end of the file; with it, the caller gets at most 1 GiB and asks again.
    const DWORD ask = static_cast<DWORD>(n > 0x40000000u ? 0x40000000u : n);
    if (!ReadFile(handle_, bytes, ask, &got, &at)) {
      const DWORD error = GetLastError();
      // With an OVERLAPPED, a read starting at the end fails with this code instead of succeeding
      // with 0 bytes. It is turned back into a plain end of file, *done being 0 already.
      if (error == ERROR_HANDLE_EOF) return Status::Ok();
      return Failed("read", path_, error);
    }
    *done = got;
    return Status::Ok();
  }

  Status Read(void* bytes, size_t n, size_t* done) override {
    *done = 0;
    DWORD got = 0;
    const DWORD ask = static_cast<DWORD>(n > 0x40000000u ? 0x40000000u : n);
    if (!ReadFile(handle_, bytes, ask, &got, nullptr)) {
      const DWORD error = GetLastError();
      // The writing end of a pipe closed: the end of the input.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return Status::Ok();
      return Failed("read", path_, error);
    }
    *done = got;
    return Status::Ok();
  }

  // Loops until all n bytes are written: 0x60000000 bytes go as 0x40000000 and then 0x20000000.
  // After a failure the earlier pieces stay in the file, and the caller isn't told how many there
  // were.
  Status WriteAt(uint64_t offset, const void* bytes, size_t n) override {
    const auto* at = static_cast<const uint8_t*>(bytes);
    while (n > 0) {
      OVERLAPPED where{};
      where.Offset = static_cast<DWORD>(offset);
      where.OffsetHigh = static_cast<DWORD>(offset >> 32);
      DWORD put = 0;
      const DWORD ask = static_cast<DWORD>(n > 0x40000000u ? 0x40000000u : n);
      if (!WriteFile(handle_, at, ask, &put, &where)) return Failed("write", path_);
      // A write that succeeds with 0 bytes would repeat forever, so it ends the loop and is
      // reported as a full disk.
      if (put == 0) return Status::System(ENOSPC, "write", path_);
      at += put;
      n -= put;
      offset += put;
    }
    return Status::Ok();
  }

  // Writes from the handle's current position, which is 0 in a newly opened file and moves on with
  // each write. No offset is passed, so this also serves pipes and the console, which have none.
  Status Append(const void* bytes, size_t n) override {
    const auto* at = static_cast<const uint8_t*>(bytes);
    while (n > 0) {
      DWORD put = 0;
      const DWORD ask = static_cast<DWORD>(n > 0x40000000u ? 0x40000000u : n);
      if (!WriteFile(handle_, at, ask, &put, nullptr)) return Failed("write", path_);
      if (put == 0) return Status::System(ENOSPC, "write", path_);
      at += put;
      n -= put;
    }
    return Status::Ok();
  }

  Status Size(uint64_t* size) override {
    LARGE_INTEGER bytes{};
    if (!GetFileSizeEx(handle_, &bytes)) return Failed("stat", path_);
    *size = static_cast<uint64_t>(bytes.QuadPart);
    return Status::Ok();
  }

  Status Look(FileFacts* facts) override {
    *facts = {};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle_, &info)) return Failed("stat", path_);
    const bool directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts->Kind = directory ? FileKind::kDirectory : FileKind::kFile;
    facts->Size = directory ? 0 : (uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow);
    const bool readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    // The mode is made up from the one permission kept here: a read-only file gives 0666 & 0555 =
    // 0444, a writable one 0666, a read-only directory 0555. Files never show an execute bit.
    facts->Mode = (directory ? 0777 : 0666) & (readOnly ? 0555 : 0777);
    facts->Device = info.dwVolumeSerialNumber;
    // The index is unique only within its volume, so two files are the same one only if Device and
    // Inode both match.
    facts->Inode = uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
    facts->Modified = NanosecondsSince1970(info.ftLastWriteTime);
    return Status::Ok();
  }

  // Sets the end by value, without moving the handle's position, which SetEndOfFile would need
  // first.
  Status SetSize(uint64_t size) override {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFileInformationByHandle(handle_, FileEndOfFileInfo, &end, sizeof end)) return Failed("truncate", path_);
    return Status::Ok();
  }

  Status Preallocate(uint64_t offset, uint64_t length) override {
    FILE_ALLOCATION_INFO allocation{};
    allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(offset + length);
    if (!SetFileInformationByHandle(handle_, FileAllocationInfo, &allocation, sizeof allocation)) {
      return Failed("allocate", path_);
    }
    return Status::Ok();
  }

  Status SetMode(uint32_t mode) override {
    // Windows keeps one permission of the file's own: read-only or not.
    FILE_BASIC_INFO basic{};
    // The present attributes are read first because the call below writes them as a whole: hidden,
    // system and archive must be handed back or they would be lost.
    if (!GetFileInformationByHandleEx(handle_, FileBasicInfo, &basic, sizeof basic)) {
      return Failed("set the mode of", path_);
    }
    // Any write bit makes the file writable: 0444 & 0222 is 0, so read-only; 0644 & 0222 is 0200,
    // so writable.
    if ((mode & 0222) == 0) {
      basic.FileAttributes |= FILE_ATTRIBUTE_READONLY;
    } else {
      basic.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    }
    // Windows takes attributes of 0 to mean "leave them as they are". A file whose one attribute
    // was read-only would then stay read-only, so NORMAL is written in its place.
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(handle_, FileBasicInfo, &basic, sizeof basic)) {
      return Failed("set the mode of", path_);
    }
    return Status::Ok();
  }

  Status SetOwner(uint32_t owner, uint32_t group) override {
    // Files have no numeric owner here (Look gives 0): a new file is the
    // user's, as the old one was.
    return Status::Ok();
  }

  Status Sync() override {
    if (FlushFileBuffers(handle_)) return Status::Ok();
    const DWORD error = GetLastError();
    // Windows flushes only through a handle that may write, where POSIX
    // flushes through any: a file opened for reading (to flush what SQLite
    // wrote through a handle of its own) is flushed through the same file
    // opened again for writing. The cache is the file's, so that flushes
    // every handle's writes.
    if (error != ERROR_ACCESS_DENIED) return Failed("flush", path_, error);
    const HANDLE writable = ReOpenFile(handle_, GENERIC_WRITE, kShareAll, 0);
    // The first refusal is reported, not the reason the second opening failed.
    if (writable == INVALID_HANDLE_VALUE) return Failed("flush", path_, error);
    const bool flushed = FlushFileBuffers(writable);
    // Taken before CloseHandle, which may change the last error.
    const DWORD flushError = GetLastError();
    CloseHandle(writable);
    if (!flushed) return Failed("flush", path_, flushError);
    return Status::Ok();
  }

  Status Close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return Status::Ok();
    // The member is cleared before the handle is closed, so a second Close or the destructor can't
    // close the same number again after Windows has given it to another file. A stream that isn't
    // owned is only let go of and stays open for the process.
    const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
    if (owned_ && !CloseHandle(handle)) return Failed("close", path_);
    return Status::Ok();
  }

  // Maps the whole file for reading, which needs a handle opened with read access. The size is
  // asked for separately because a view is made of whole pages and doesn't tell where the file's
  // bytes end.
  Status Map(std::unique_ptr<Mapping>* mapping) override {
    if (GetFileType(handle_) != FILE_TYPE_DISK) return Status::System(ENODEV, "map", path_);
    uint64_t size = 0;
    if (Status sized = Size(&size); !sized.IsOk()) return sized;
    // Windows refuses to make a section of an empty file, so one is answered with an empty mapping
    // instead of an error.
    if (size == 0) {
      *mapping = std::make_unique<WindowsMapping>(nullptr, nullptr, 0);
      return Status::Ok();
    }
    // Can be true only in a 32-bit build, where a file may be larger than the address space.
    if (size > SIZE_MAX) return Status::System(ENOMEM, "map", path_);
    HANDLE section = CreateFileMappingW(handle_, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (section == nullptr) return Failed("map", path_);
    const void* view = MapViewOfFile(section, FILE_MAP_READ, 0, 0, 0);
    if (view == nullptr) {
      // The status is built before CloseHandle, while the last error is still MapViewOfFile's.
      const Status status = Failed("map", path_);
      CloseHandle(section);
      return status;
    }
    *mapping = std::make_unique<WindowsMapping>(section, static_cast<const uint8_t*>(view), static_cast<size_t>(size));
    return Status::Ok();
  }

 private:
  HANDLE handle_;
  std::string path_;
  bool owned_;
};

Status Open(const std::string& path, DWORD access, DWORD disposition, DWORD attributes, const char* step,
            std::unique_ptr<File>* file) {
  const HANDLE handle = CreateFileW(FileName(path).c_str(), access, kShareAll, nullptr, disposition, attributes, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Failed(step, path);
  *file = std::make_unique<WindowsFile>(handle, path);
  return Status::Ok();
}

// Takes effect on the new file's attributes, not on the handle that creates it: a file made
// read-only can still be filled through that handle.
DWORD AttributesFor(uint32_t mode) {
  return (mode & 0222) == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
}

// Six characters no other name of the prefix is likely to have.
std::string UniqueSuffix() {
  // Seeded once per process and then carried on, so each retry draws a new suffix.
  static std::mt19937_64 random{std::random_device{}() ^ static_cast<uint64_t>(GetTickCount64())};
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix(6, 'a');
  // The array's size counts its closing zero byte; less 1, the remainder picks among the 62
  // characters.
  for (char& c : suffix) c = kLetters[random() % (sizeof kLetters - 1)];
  return suffix;
}

// False for a path that is missing or can't be examined as well as for a file. The opening
// functions then go on to CreateFileW, which gives the real error.
bool IsDirectory(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(FileName(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Holds no state of its own: what is open lives in the WindowsFile objects it hands out, and
// relative paths follow the process's current directory.
class WindowsFileSystem : public FileSystem {
 public:
  Status OpenForReading(const std::string& path, std::unique_ptr<File>* file) override {
    // CreateFileW would refuse a directory merely as access denied, so it is tested for first to
    // give the caller EISDIR.
    if (IsDirectory(path)) return Status::System(EISDIR, "open", path);
    return Open(path, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, "open", file);
  }

  Status OpenForWriting(const std::string& path, std::unique_ptr<File>* file) override {
    return Open(path, GENERIC_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, "open", file);
  }

  Status OpenForUpdate(const std::string& path, std::unique_ptr<File>* file) override {
    if (IsDirectory(path)) return Status::System(EISDIR, "open", path);
    return Open(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, "open", file);
  }

  Status CreateNew(const std::string& path, uint32_t mode, std::unique_ptr<File>* file) override {
    return Open(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, AttributesFor(mode), "create", file);
  }

  // An existing file of that name is emptied at once, before anything is written.
  Status CreateOrReplace(const std::string& path, uint32_t mode, std::unique_ptr<File>* file) override {
    return Open(path, GENERIC_WRITE, CREATE_ALWAYS, AttributesFor(mode), "create", file);
  }

  // CREATE_NEW tests and creates in one step, so success means that no one else has the name.
  // Prefix "out." in process 4120 gives a name like "out.4120-aB3xYz".
  Status CreateTemporary(const std::string& prefix, std::unique_ptr<File>* file, std::string* path) override {
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string name = prefix + std::to_string(GetCurrentProcessId()) + "-" + UniqueSuffix();
      const Status created = Open(name, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, "create", file);
      if (created.IsOk()) {
        *path = name;
        return created;
      }
      // Only a name already taken is worth another try. Other errors, such as a missing directory,
      // would come back each time, and are reported under the prefix.
      if (created.Errno() != EEXIST) return Status::System(created.Errno(), "create", prefix);
    }
    return Status::System(EEXIST, "create", prefix);
  }

  std::unique_ptr<File> StandardStream(int descriptor) override {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    // Passed as not owned: the handle belongs to the C runtime, and destroying this object must
    // not close the program's standard output.
    return std::make_unique<WindowsFile>(handle, descriptor == 1   ? "standard output"
                                                 : descriptor == 0 ? "standard input"
                                                                   : "descriptor",
                                         false);
  }

  Status Look(const std::string& path, FileFacts* facts, bool followLink) override {
    *facts = {};
    const std::wstring name = FileName(path.empty() ? "." : path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)) {
      const DWORD error = GetLastError();
      // A missing file is no failure here: the caller gets Ok with the facts as cleared above.
      if (ErrnoOfWindowsError(error) == ENOENT) return Status::Ok();
      return Failed("stat", path, error);
    }
    const bool directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts->Kind = directory ? FileKind::kDirectory : FileKind::kFile;
    facts->Size = directory ? 0 : (uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow);
    const bool readOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    facts->Mode = (directory ? 0777 : 0666) & (readOnly ? 0555 : 0777);
    facts->Modified = NanosecondsSince1970(data.ftLastWriteTime);
    // Identity: the volume and the file's index on it.
    const HANDLE handle = CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // Identity is an extra. If the file can't be opened even with no access asked for, Look still
    // succeeds and Device and Inode keep their cleared values.
    if (handle != INVALID_HANDLE_VALUE) {
      BY_HANDLE_FILE_INFORMATION info{};
      if (GetFileInformationByHandle(handle, &info)) {
        facts->Device = info.dwVolumeSerialNumber;
        facts->Inode = uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
      }
      if (GetFileType(handle) == FILE_TYPE_CHAR || GetFileType(handle) == FILE_TYPE_PIPE) {
        facts->Kind = FileKind::kStream;
      }
      CloseHandle(handle);
    }
    return Status::Ok();
  }

  Status MayAccess(const std::string& path, bool write) override {
    // Only the attributes are consulted, so the opening itself may still be refused by the file's
    // permissions.
    const DWORD attributes = GetFileAttributesW(FileName(path.empty() ? "." : path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Failed("access", path);
    // A read-only directory is only a hint to Explorer: its files may still
    // be made and changed.
    if (write && (attributes & FILE_ATTRIBUTE_READONLY) != 0 && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return Status::System(EACCES, "access", path);
    }
    return Status::Ok();
  }

  uint32_t NewFileMode() override { return 0666; }

  Status Rename(const std::string& from, const std::string& to, Replace replace) override {
    // Write-through is what lets SyncDirectory do nothing, so the two belong together. Copying
    // isn't allowed for, so a move to another volume fails instead of turning into a copy that
    // could stop halfway.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace == Replace::kYes ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExW(FileName(from).c_str(), FileName(to).c_str(), flags)) return Failed("rename", from);
    return Status::Ok();
  }

  Status KeepBackup(const std::string& path, const std::string& backup) override {
    // The link is a second name for the same file, so it keeps the old contents only if `path` is
    // then replaced by a rename; writing into the file in place would change both. An existing
    // `backup` is never overwritten: the link fails, and so does the copy, which is told to fail
    // if the name exists.
    if (CreateHardLinkW(FileName(backup).c_str(), FileName(path).c_str(), nullptr)) return Status::Ok();
    // No hard links (a FAT drive): a copy, flushed, or nothing at `backup`.
    if (!CopyFileW(FileName(path).c_str(), FileName(backup).c_str(), TRUE)) return Failed("keep", path);
    const HANDLE copy = CreateFileW(FileName(backup).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool flushed = copy != INVALID_HANDLE_VALUE && FlushFileBuffers(copy);
    // Saved before the closing and deleting below can replace it.
    const DWORD error = GetLastError();
    if (copy != INVALID_HANDLE_VALUE) CloseHandle(copy);
    if (!flushed) {
      DeleteFileW(FileName(backup).c_str());
      return Failed("flush", backup, error);
    }
    return Status::Ok();
  }

  Status Remove(const std::string& path) override {
    if (!DeleteFileW(FileName(path).c_str())) return Failed("remove", path);
    return Status::Ok();
  }

  Status MakeDirectory(const std::string& path) override {
    if (!CreateDirectoryW(WideText(path).c_str(), nullptr)) return Failed("make the directory", path);
    return Status::Ok();
  }

  Status MakeTemporaryDirectory(const std::string& prefix, std::string* path) override {
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string name = prefix + std::to_string(GetCurrentProcessId()) + "-" + UniqueSuffix();
      if (CreateDirectoryW(WideText(name).c_str(), nullptr)) {
        *path = name;
        return Status::Ok();
      }
      if (GetLastError() != ERROR_ALREADY_EXISTS) return Failed("make the directory", prefix);
    }
    return Status::System(EEXIST, "make the directory", prefix);
  }

  std::string TemporaryParent() override {
    wchar_t buffer[MAX_PATH + 2];
    const DWORD n = GetTempPathW(MAX_PATH + 2, buffer);
    // When the buffer is too small, the return value is the size needed, not a length, and the
    // buffer can't be used.
    if (n == 0 || n > MAX_PATH + 1) return ".";
    std::string parent = Utf8Text(buffer, n);
    // "C:\" keeps its separator: "C:" alone is a drive's current folder.
    while (parent.size() > 3 && (parent.back() == '\\' || parent.back() == '/')) parent.pop_back();
    return parent;
  }

  uint32_t ProcessId() override { return GetCurrentProcessId(); }

  bool ProcessRunning(uint32_t id) override {
    if (id == 0) return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    // Refused: it runs, as another user's.
    if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    // A process that has ended can still be opened while someone holds a handle to it, so opening
    // it alone proves nothing and the exit code is asked for.
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
  }

  Status RemoveDirectory(const std::string& path) override {
    if (!RemoveDirectoryW(WideText(path).c_str())) return Failed("remove the directory", path);
    return Status::Ok();
  }

  // The names come without their directory and in the order the system gives them, which isn't
  // sorted here. After an error partway, those already found stay in the list.
  Status ListDirectory(const std::string& path, std::vector<std::string>* names) override {
    names->clear();
    const std::string directory = path.empty() ? "." : path;
    if (!IsDirectory(directory)) {
      const DWORD attributes = GetFileAttributesW(FileName(directory).c_str());
      return Status::System(attributes == INVALID_FILE_ATTRIBUTES ? ENOENT : ENOTDIR, "list", path);
    }
    WIN32_FIND_DATAW entry{};
    // JoinPath: "E:" lists drive E's current directory, not its root.
    const HANDLE find = FindFirstFileW(WideText(JoinPath(directory, "*")).c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      // The root of an empty drive has no "." entry to match, so finding nothing there means an
      // empty directory.
      if (error == ERROR_FILE_NOT_FOUND) return Status::Ok();
      return Failed("list", path, error);
    }
    do {
      const std::string name = Utf8Text(entry.cFileName, wcslen(entry.cFileName));
      if (name != "." && name != "..") names->push_back(name);
    } while (FindNextFileW(find, &entry));
    // FindNextFileW ends the loop both at the last entry and on an error; the code, taken before
    // FindClose, tells the two apart.
    const DWORD error = GetLastError();
    FindClose(find);
    if (error != ERROR_NO_MORE_FILES) return Failed("list", path, error);
    return Status::Ok();
  }

  Status SyncDirectory(const std::string& directory) override {
    // NTFS journals its directories itself; a renamed file's name is
    // durable once MoveFileEx (with write-through) returns.
    return Status::Ok();
  }

  // The current directory belongs to the whole process, so relative paths in every thread change
  // their meaning.
  Status ChangeDirectory(const std::string& path) override {
    if (!SetCurrentDirectoryW(WideText(path).c_str())) return Failed("enter", path);
    return Status::Ok();
  }

  Status WorkingDirectory(std::string* path) override {
    const DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (n == 0) return Failed("find", ".");
    std::wstring wide(n, L'\0');
    const DWORD got = GetCurrentDirectoryW(n, wide.data());
    // The first call counts the closing zero and the second doesn't: for "C:\DATA", n is 8 and got
    // is 7. A result of n or more means the directory changed to a longer one between the calls.
    if (got == 0 || got >= n) return Failed("find", ".");
    *path = Utf8Text(wide.data(), got);
    return Status::Ok();
  }

  // The only child programs are mtools', which have no Windows build:
  // writing into a disk image is for Linux.
  bool RunsPrograms() override { return false; }

  // Starts nothing and answers as if the program weren't installed; RunsPrograms lets a caller
  // find that out beforehand.
  Status RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& settings, std::chrono::milliseconds limit,
                    ProgramEnd* end) override {
    *end = {};
    return Status::System(ENOENT, "start", program);
  }
};

}  // namespace

// In text mode the C runtime writes each newline as two bytes and takes a Ctrl-Z in the input for
// its end, which would spoil binary data. It must run before the streams are used through the
// runtime.
void KeepStandardStreamsAsBytes() {
  for (int descriptor : {0, 1, 2}) _setmode(descriptor, _O_BINARY);
}

std::string ToolSetting(const char* name) {
  // The environment's own UTF-16, so that a value with accents arrives
  // whole whatever the ANSI code page.
  const std::wstring wideName = WideText(name);
  const DWORD needed = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  // The size counts the closing zero: 0 is an unset variable and 1 an empty one, and both come
  // back as "".
  if (needed <= 1) return "";
  std::wstring value(needed, L'\0');
  const DWORD got = GetEnvironmentVariableW(wideName.c_str(), value.data(), needed);
  return got > 0 && got < needed ? Utf8Text(value.data(), got) : "";
}

// Made at the first call and kept until the process ends; callers share the one object and must
// not delete it.
FileSystem* DefaultFileSystem() {
  static WindowsFileSystem files;
  return &files;
}

}  // namespace platform
