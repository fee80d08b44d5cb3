// How deep an index may grow. The report programs keep a cursor path of three
// pages, so a fourth level would be unreadable to them.
#pragma once

#include <cstdint>
#include <string>

#include "base/status.h"
#include "format/tree_writer.h"

namespace stockgen {

// Three levels of full pages.
inline constexpr int64_t kMostItems = format::MostEntries(format::MaxTreeDepth);
static_assert(kMostItems == 185192);

// Invalid, telling the largest item count that fits, for more items than
// three levels of full pages hold, however the indexes are built.
[[nodiscard]] inline base::Status CheckItemCount(int64_t count) {
  if (count <= kMostItems) return base::Status::Ok();
  return base::Status::Invalid(std::to_string(count) + " items need more than the " +
                               std::to_string(format::MaxTreeDepth) +
                               " index levels the reports follow, which hold at most " + std::to_string(kMostItems));
}

}  // namespace stockgen
