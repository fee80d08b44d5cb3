// How deep an index may grow. The report programs keep a cursor path of three
// pages, so a fourth level would be unreadable to them.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "format/tree_writer.h"

namespace stockgen {

// Three levels of full pages.
inline constexpr int64_t kMostItems = format::MostEntries(format::MaxTreeDepth);
static_assert(kMostItems == 185192);

// Refuses a database whose indexes would need more than three levels, and
// tells the largest item count that would still fit.
class TooDeepError : public std::runtime_error {
 public:
  TooDeepError(const std::string& what, int64_t largestItemCount)
      : std::runtime_error(what), largestItemCount_(largestItemCount) {}

  int64_t LargestItemCount() const { return largestItemCount_; }

 private:
  int64_t largestItemCount_;
};

// Throws TooDeepError for more items than three levels of full pages hold,
// however the indexes are built.
inline void CheckItemCount(int64_t count) {
  if (count > kMostItems) {
    throw TooDeepError(
        std::to_string(count) + " items need more than the " + std::to_string(format::MaxTreeDepth) +
            " index levels the reports follow, which hold at most " + std::to_string(kMostItems),
        kMostItems);
  }
}

}  // namespace stockgen
