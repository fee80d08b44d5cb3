// The file steps that rebuild, import, copy and export share when they
// write a file beside the one it will replace, all through the process's
// file system (platform/file_system.h). Each returns a base::Status naming
// the step and the file; the command that prints says it in its words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/status.h"
#include "format/tree_writer.h"
#include "platform/file_system.h"

namespace stockdb {

// Reads all `length` bytes at `offset`; the file ending first fails with
// EIO: the bytes were written there.
base::Status ReadAll(platform::File& file, uint8_t* bytes, size_t length, uint64_t offset);

// The line a caller says when the directory could not be flushed: a
// warning, since what was renamed is in place.
std::string DirectoryNotFlushed(const std::string& directory, const base::Status& status);

// Writes `bytes` into a new file `path` (which must not exist) with `mode`,
// and flushes it. Nothing is left at `path` on a failure.
base::Status WriteNewFile(const std::string& path, std::span<const uint8_t> bytes, uint32_t mode);

// The new file takes the permission bits and owner of the one at `oldPath`
// it will replace; where there is none, those any new file gets here. The
// owner is kept only where this process may give files away (the
// superuser's); anyone else's new file stays their own, which is harmless,
// as the mode is the old one's.
base::Status TakeModeAndOwner(platform::File& file, const std::string& oldPath);

// The tree writer's pages into an index file at their record numbers; the
// write that failed. The writer numbers its pages 1, 2, ...: pages that
// follow one another go out together, up to about 1 MiB, so that an index
// is a few writes rather than one per page. Flush() writes what is held.
class PageFileSink : public format::PageSink {
 public:
  PageFileSink(platform::File& file, uint16_t recordLength) : file_(file), recordLength_(recordLength) {}
  bool WritePage(int32_t pageNumber, std::span<const uint8_t> record) override;
  bool Flush();
  const base::Status& Failure() const { return failure_; }

 private:
  platform::File& file_;
  uint16_t recordLength_;
  base::Status failure_;
  std::vector<uint8_t> held_;
  int32_t firstHeld_ = 0;
};

// Writes the index of `entries` (in key order, keys of at most `keyLength`
// characters) into `file`: its pages by the tree writer, then the header a
// new index has, naming the root. Each page also goes to `alsoTo`, when
// given, as it is finished. The write that failed; or, when the tree
// itself cannot be written, an Invalid status and `result` saying why (too
// many entries for three levels, a key too long).
base::Status WriteIndexFile(platform::File& file, int keyLength, std::span<const format::TreeEntry> entries,
                            format::TreeResult* result, format::PageSink* alsoTo = nullptr);

// Puts index entries (one per record) into the order WriteIndexFile takes:
// by key, equal keys by record number, so that rebuild and import write the
// same index of the same records.
void SortIntoKeyOrder(std::span<format::TreeEntry> entries);

}  // namespace stockdb
