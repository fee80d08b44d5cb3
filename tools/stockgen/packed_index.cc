#include "tools/stockgen/packed_index.h"

#include <algorithm>
#include <vector>

#include "tools/stockgen/depth_limit.h"
#include "tools/stockgen/key_order.h"

namespace stockgen {

fixture::TreeShape WritePackedIndex(const std::string& path, const StockIndex& index,
                                    std::span<const StockItem> items) {
  CheckItemCount(static_cast<int64_t>(items.size()));
  std::vector<fixture::Entry> entries;
  entries.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    entries.push_back({std::string(index.KeyOf(items[i])), static_cast<int32_t>(i) + 1});
  }
  // Stable, so equal keys keep their record order.
  std::stable_sort(
      entries.begin(), entries.end(),
      [](const fixture::Entry& a, const fixture::Entry& b) { return KeyBefore(a.Key, b.Key); });
  return fixture::WriteIndexTree(path, index.KeyLength, entries, {.Fill = fixture::Spread::Packed});
}

}  // namespace stockgen
