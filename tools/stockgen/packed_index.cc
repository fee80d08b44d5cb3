/*
 * Builds one index file in a single pass: each item gives a key and a record number, the entries
 * are sorted, and format::WriteTree turns them into pages that reach the file through FileSink and
 * RecordOutput. The header goes in last, as record 0, because the root page is known only when the
 * tree is finished. File failures stay in the sink, while faults in the tree itself come back in
 * the result.
 */
#include "tools/stockgen/packed_index.h"

#include <algorithm>
#include <vector>

#include "format/header_record.h"
#include "format/index_page.h"
#include "tools/stockgen/depth_limit.h"
#include "tools/stockgen/record_output.h"

namespace stockgen {
namespace {

// The tree writer takes a page or stops: the first failure is kept here,
// and every page after it refused.
class FileSink : public format::PageSink {
 public:
  explicit FileSink(RecordOutput& out) : out_(out) {}
  bool WritePage(int32_t pageNumber, std::span<const uint8_t> record) override {
    if (failure_.IsOk()) failure_ = out_.Write(pageNumber, record);
    return failure_.IsOk();
  }
  const base::Status& Failure() const { return failure_; }

 private:
  // Borrowed: the output must outlive the sink.
  RecordOutput& out_;
  base::Status failure_;
};

}  // namespace

base::Status WritePackedIndex(const std::string& path, const StockIndex& index, std::span<const StockItem> items,
                              format::TreeShape* shape) {
  if (base::Status fits = CheckItemCount(static_cast<int64_t>(items.size())); !fits.IsOk()) return fits;
  std::vector<format::TreeEntry> entries;
  entries.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    // Record numbers start at 1, so items[0] is entered as 1 and items[299] as 300. The count
    // check above keeps the cast in range.
    entries.push_back({index.KeyOf(items[i]), static_cast<int32_t>(i) + 1});
  }
  // Stable, so equal keys keep their record order.
  std::stable_sort(entries.begin(), entries.end(), [](const format::TreeEntry& a, const format::TreeEntry& b) {
    return format::KeyBefore(a.Key, b.Key);
  });
  const uint16_t recordLength = format::IndexRecordLength(index.KeyLength);
  RecordOutput out(path, recordLength);
  if (base::Status opened = out.Open(); !opened.IsOk()) return opened;
  FileSink sink(out);
  const format::TreeResult result = format::WriteTree(index.KeyLength, entries, sink);
  // Asked before result.Error, because a refused page also stops the tree writer, and only the
  // sink knows which step failed.
  if (!sink.Failure().IsOk()) return sink.Failure();
  if (result.Error != format::TreeError::kNone) return base::Status::Invalid("the index cannot be built", path);
  std::vector<uint8_t> header(recordLength);
  format::HeaderRecord fields = format::NewHeader(recordLength);
  fields.RootPage = result.Shape.RootPage;
  format::EncodeHeader(fields, header.data(), header.size());
  if (base::Status written = out.Write(0, header); !written.IsOk()) return written;
  // A failed close fails the whole index, and *shape is set only after it succeeds.
  if (base::Status closed = out.Close(); !closed.IsOk()) return closed;
  *shape = result.Shape;
  return base::Status::Ok();
}

}  // namespace stockgen
