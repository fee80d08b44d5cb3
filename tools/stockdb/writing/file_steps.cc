/*
 * Moves the bytes of new files to and from disk for the commands that write them. Small files go
 * out in one call by WriteNewFile, while an index is streamed: WriteIndexFile has the tree writer
 * hand its pages to a PageFileSink, which gathers neighbouring pages, and writes the header only
 * after the last page, since the root's number is known only then.
 */
#include "tools/stockdb/writing/file_steps.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "format/header_record.h"
#include "format/index_page.h"

namespace stockdb {

using base::Status;

Status ReadAll(platform::File& file, uint8_t* bytes, size_t length, uint64_t offset) {
  while (length > 0) {
    size_t done = 0;
    if (Status status = file.ReadAt(offset, bytes, length, &done); !status.IsOk()) return status;
    // A read that succeeds with no bytes is the end of the file; without this test the loop would
    // never finish.
    if (done == 0) return Status::System(EIO, "read", file.Path());
    bytes += done;
    length -= done;
    offset += done;
  }
  return Status::Ok();
}

std::string DirectoryNotFlushed(const std::string& directory, const Status& status) {
  return "warning: the directory " + (directory.empty() ? std::string(".") : directory) +
         " could not be flushed (" + base::Describe(status) +
         "): the new files are in place, but a crash before the system writes the directory could undo it";
}

// A failed CreateNew returns before the removal below, so a file that already stood at `path` is
// not deleted.
Status WriteNewFile(const std::string& path, std::span<const uint8_t> bytes, uint32_t mode) {
  platform::FileSystem& files = *platform::Files();
  std::unique_ptr<platform::File> file;
  if (Status status = files.CreateNew(path, mode, &file); !status.IsOk()) return status;
  Status status = file->WriteAt(0, bytes.data(), bytes.size());
  if (status.IsOk()) status = file->Sync();
  // Close runs even after a failed write or sync, but its status counts only when those succeeded:
  // the first failure is the one returned.
  if (Status closed = file->Close(); status.IsOk()) status = std::move(closed);
  // Best effort: the write's failure is the one said, and a file left
  // behind is a leftover the next command removes.
  if (!status.IsOk()) files.Remove(path).IgnoreError();
  return status;
}

Status TakeModeAndOwner(platform::File& file, const std::string& oldPath) {
  platform::FileSystem& files = *platform::Files();
  platform::FileFacts old;
  const bool hadOld = files.Look(oldPath, &old).IsOk() && old.Kind == platform::FileKind::kFile;
  if (Status status = file.SetMode(hadOld ? old.Mode : files.NewFileMode()); !status.IsOk()) return status;
  // Only the superuser may give a file away: anyone else's failure here is
  // no failure.
  if (hadOld) file.SetOwner(old.Owner, old.Group).IgnoreError();
  return Status::Ok();
}

// Each record must be recordLength_ bytes, as the next expected page is worked out from the bytes
// held: with 512-byte records, first page 1 and 1,024 bytes held, page 3 follows, and page 5 would
// flush and start a new run. False may mean that earlier pages failed.
bool PageFileSink::WritePage(int32_t pageNumber, std::span<const uint8_t> record) {
  constexpr size_t kHeldBytes = size_t{1} << 20;
  const bool follows = !held_.empty() && pageNumber == firstHeld_ + static_cast<int32_t>(held_.size() / recordLength_);
  if (!follows || held_.size() + record.size() > kHeldBytes) {
    if (!Flush()) return false;
    firstHeld_ = pageNumber;
  }
  held_.insert(held_.end(), record.begin(), record.end());
  return true;
}

bool PageFileSink::Flush() {
  if (held_.empty()) return true;
  // Record 0 is the header's, so page 3 of 512-byte records lands at 1,536. The cast comes before
  // the multiplication to keep the offset in 64 bits.
  failure_ = file_.WriteAt(static_cast<uint64_t>(firstHeld_) * recordLength_, held_.data(), held_.size());
  held_.clear();
  return failure_.IsOk();
}

namespace {

// Each page to the file and to a second sink.
class BothSinks : public format::PageSink {
 public:
  BothSinks(PageFileSink& file, format::PageSink& also) : file_(file), also_(also) {}
  bool WritePage(int32_t pageNumber, std::span<const uint8_t> record) override {
    return also_.WritePage(pageNumber, record) && file_.WritePage(pageNumber, record);
  }

 private:
  PageFileSink& file_;
  format::PageSink& also_;
};

}  // namespace

Status WriteIndexFile(platform::File& file, int keyLength, std::span<const format::TreeEntry> entries,
                      format::TreeResult* result, format::PageSink* alsoTo) {
  const uint16_t recordLength = format::IndexRecordLength(keyLength);
  PageFileSink sink(file, recordLength);
  if (alsoTo != nullptr) {
    BothSinks both(sink, *alsoTo);
    *result = format::WriteTree(keyLength, entries, both);
  } else {
    *result = format::WriteTree(keyLength, entries, sink);
  }
  // The last run of pages is still in memory when the tree is done, and must go out before the
  // header names its root.
  if (result->Error == format::TreeError::kNone && !sink.Flush()) result->Error = format::TreeError::kWriteFailed;
  if (result->Error == format::TreeError::kWriteFailed) return sink.Failure();
  if (result->Error != format::TreeError::kNone) return Status::Invalid("the tree cannot be written", file.Path());
  std::vector<uint8_t> header(recordLength);
  format::HeaderRecord fields = format::NewHeader(recordLength);
  fields.RootPage = result->Shape.RootPage;
  format::EncodeHeader(fields, header.data(), header.size());
  return file.WriteAt(0, header.data(), header.size());
}

void SortIntoKeyOrder(std::span<format::TreeEntry> entries) {
  std::sort(entries.begin(), entries.end(), [](const format::TreeEntry& a, const format::TreeEntry& b) {
    if (a.Key != b.Key) return format::KeyBefore(a.Key, b.Key);
    // std::sort keeps no order among equals, so the record number settles it: key A with records 7
    // and 3 comes out as 3, 7.
    return a.RecordNumber < b.RecordNumber;
  });
}

}  // namespace stockdb
