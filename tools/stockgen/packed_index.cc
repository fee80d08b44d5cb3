/*
 * Bulk-loads an index file in one run. The items' keys are paired with their record numbers and
 * sorted, format::WriteTree lays the pages out through a sink over RecordOutput, and the header
 * goes in last as record 0, because the root page is known only from the tree's result.
 */
#include "tools/stockgen/packed_index.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "format/header_record.h"
#include "format/index_page.h"
#include "tools/stockgen/depth_limit.h"
#include "tools/stockgen/record_output.h"

namespace stockgen {
namespace {

class FileSink : public format::PageSink {
 public:
  FileSink(const std::string& path, uint16_t recordLength) : out_(path, recordLength) {}
  bool WritePage(int32_t pageNumber, std::span<const uint8_t> record) override {
    out_.Write(pageNumber, record);  // throws on failure
    return true;
  }
  RecordOutput& Out() { return out_; }

 private:
  RecordOutput out_;
};

}  // namespace

format::TreeShape WritePackedIndex(const std::string& path, const StockIndex& index,
                                   std::span<const StockItem> items) {
  // Checked before the sink exists, because constructing the sink already truncates a file at this
  // path.
  CheckItemCount(static_cast<int64_t>(items.size()));
  std::vector<format::TreeEntry> entries;
  entries.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    // Record numbers start at 1, so items[0] is entered as record 1.
    entries.push_back({index.KeyOf(items[i]), static_cast<int32_t>(i) + 1});
  }
  // Stable, so equal keys keep their record order.
  std::stable_sort(entries.begin(), entries.end(), [](const format::TreeEntry& a, const format::TreeEntry& b) {
    return format::KeyBefore(a.Key, b.Key);
  });
  const uint16_t recordLength = format::IndexRecordLength(index.KeyLength);
  FileSink sink(path, recordLength);
  const format::TreeResult result = format::WriteTree(index.KeyLength, entries, sink);
  if (result.Error != format::TreeError::kNone) throw std::runtime_error(path + ": the index cannot be built");
  std::vector<uint8_t> header(recordLength);
  format::HeaderRecord fields = format::NewHeader(recordLength);
  fields.RootPage = result.Shape.RootPage;
  format::EncodeHeader(fields, header.data(), header.size());
  sink.Out().Write(0, header);
  // Closed here so that a failed close throws; leaving it to the destructor would lose the error.
  sink.Out().Close();
  return result.Shape;
}

}  // namespace stockgen
