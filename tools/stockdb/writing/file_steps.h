// The file steps that rebuild, import and export share when they write a
// file beside the one it will replace.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "format/tree_writer.h"

namespace stockdb {

// Writes all `length` bytes at `offset`; false with errno set when it cannot
// (a write that takes nothing counts as ENOSPC).
bool WriteAll(int fd, const uint8_t* bytes, size_t length, off_t offset);

// Reads all `length` bytes at `offset`; false with errno set when it cannot
// (the file ending first counts as EIO: the bytes were written there).
bool ReadAll(int fd, uint8_t* bytes, size_t length, off_t offset);

// Makes a rename or link in `directory` ("" for the working directory)
// durable: 0, or the error number of the open or the flush that failed (the
// rename stands, but may not survive a crash until the directory is
// flushed).
int SyncDirectory(const std::string& directory);

// The line a caller says when SyncDirectory failed: a warning, since what
// was renamed is in place.
std::string DirectoryNotFlushed(const std::string& directory, int error);

// Copies `from` to a new file `to` (which must not exist), with `from`'s
// permissions, and flushes it. False with errno set when it cannot; nothing
// is left at `to` then.
bool CopyFile(const std::string& from, const std::string& to);

// Writes `bytes` into a new file `path` (which must not exist) with `mode`,
// and flushes it. False with errno set when it cannot; nothing is left at
// `path` then.
bool WriteNewFile(const std::string& path, std::span<const uint8_t> bytes, mode_t mode);

// Keeps the file at `path` as `backup` (which must not exist) before a new
// file is renamed over it: a hard link, or where the file system has none
// (a FAT mount of a DOS disk) a copy. 0, or the error number of what failed.
int KeepAsBackup(const std::string& path, const std::string& backup);

// The tree writer's pages into an index file at their record numbers; the
// error number of the write that failed.
class PageFileSink : public format::PageSink {
 public:
  PageFileSink(int fd, uint16_t recordLength) : fd_(fd), recordLength_(recordLength) {}
  bool WritePage(int32_t pageNumber, std::span<const uint8_t> record) override;
  int Error() const { return error_; }

 private:
  int fd_;
  uint16_t recordLength_;
  int error_ = 0;
};

// Writes the index of `entries` (in key order, keys of at most `keyLength`
// characters) into `fd`: its pages by the tree writer, then the header a new
// index has, naming the root. 0, or the error number of the write that
// failed; EINVAL when the tree itself cannot be written, `result` saying why
// (too many entries for three levels, a key too long).
int WriteIndexFile(int fd, int keyLength, std::span<const format::TreeEntry> entries, format::TreeResult* result);

// Puts index entries (one per record) into the order WriteIndexFile takes:
// by key, equal keys by record number, so that rebuild and import write the
// same index of the same records.
void SortIntoKeyOrder(std::span<format::TreeEntry> entries);

// The mode a newly created file gets here (0666 less the umask): mkstemp's
// temporary files are private until they take a file's place.
mode_t NewFileMode();

}  // namespace stockdb
