// The Env's file calls over the installed FileSystem (file_system.h).
//
// An Env hands out small numbers for open files; this is what stands behind
// them on a machine with files: a table of FileSystem files, each read from
// a guarded mapping where one could be made (Mapping::GuardedView, also
// handed out as the Env's MappedView) and with the file's own reads
// otherwise. It holds what every machine's Env does
// alike: stock file names resolved as under DOS (dos_name.h), a file the
// user may only read opened for reading, a disk image refused when it is no
// regular file. A port writes a FileSystem; the Env's files come with it.
//
// Every call asks Files() at the time, so a FileSystem a test installs
// sees (and may fail) each step. Error numbers as the Env's: 0 for success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/file_system.h"

namespace platform {

class FileTable {
 public:
  // `settings` is the Env whose files these are: it says whether files are
  // mapped at all (STOCK_MAP_FILES).
  explicit FileTable(Env* settings) : settings_(settings) {}

  // As Env::OpenExisting, CreateNew, CreateOrReplace, OpenForReading,
  // FileSize, StampOfFile, ReadAt, MappedView, WriteAt and Close say.
  int OpenExisting(const char* path, int* handle);
  int CreateNew(const char* path, int* handle);
  int CreateOrReplace(const char* path, int* handle);
  int OpenForReading(const char* path, int* handle);
  int FileSize(int handle, int64_t* size);
  int StampOfFile(int handle, FileStamp* stamp);
  int ReadAt(int handle, int64_t offset, void* buf, size_t n, size_t* done);
  FileView MappedView(int handle);
  int WriteAt(int handle, int64_t offset, const void* buf, size_t n, size_t* done);
  int Close(int handle);

 private:
  struct Open {
    std::unique_ptr<File> Handle;  // null: a free slot
    // Kept until the close, even once lost, so that a view handed out
    // never points at bytes no longer mapped.
    std::unique_ptr<Mapping> Mapped;
    FileView View;  // Mapped's guarded view; empty without one
  };
  // Takes a free slot for `file`, mapped for reading unless the settings
  // say otherwise; *handle is its number.
  void Keep(std::unique_ptr<File> file, int* handle);
  Open* Find(int handle);

  Env* settings_;
  std::vector<Open> open_;
};

// An Env whose files are a FileTable: what a machine's Env derives from, so
// that it writes only its devices (terminal, keyboard, printer, speaker,
// clock) and its files and directories come with its FileSystem.
class FileTableEnv : public Env {
 public:
  int OpenExisting(const char* p, int* h) override { return files_.OpenExisting(p, h); }
  int CreateNew(const char* p, int* h) override { return files_.CreateNew(p, h); }
  int CreateOrReplace(const char* p, int* h) override { return files_.CreateOrReplace(p, h); }
  int OpenForReading(const char* p, int* h) override { return files_.OpenForReading(p, h); }
  int FileSize(int h, int64_t* s) override { return files_.FileSize(h, s); }
  int StampOfFile(int h, FileStamp* s) override { return files_.StampOfFile(h, s); }
  int ReadAt(int h, int64_t o, void* b, size_t n, size_t* d) override { return files_.ReadAt(h, o, b, n, d); }
  FileView MappedView(int h) override { return files_.MappedView(h); }
  int WriteAt(int h, int64_t o, const void* b, size_t n, size_t* d) override {
    return files_.WriteAt(h, o, b, n, d);
  }
  int Close(int h) override { return files_.Close(h); }

  // Directories are the FileSystem's too: a drive or a path argument enters
  // one, and the current one is where the stock files are looked for, and
  // the ones below it where they are looked for next.
  base::Status SelectDirectory(const char* path) override;
  std::string CurrentDirectory() override;
  std::vector<std::string> DirectoriesHolding(const char* name) override;

 private:
  FileTable files_{this};
};

}  // namespace platform
