// Writes an index tree from its entries, as full as a grown tree may be.
//
// The entries come in key order; the tree's in-order sequence is exactly
// that list. The tree is what a maintaining program can go on inserting
// into: leaves at one depth (the fewest levels that hold the entries), every
// page but the root with 28..56 items, the entries shared out evenly among
// the pages of a level. 57^d - 1 entries in d levels fill every page.
//
// Pages are numbered from 1 in the order they are finished, children before
// their parent, so each page is written once and the root is the last page.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "format/index_page.h"

namespace format {

struct TreeEntry {
  std::string_view Key;  // at most k characters
  int32_t RecordNumber = 0;
};

struct TreeShape {
  int32_t RootPage = 0;   // 0 when there are no entries
  int32_t PageCount = 0;  // pages 1..PageCount, no gaps
  int Depth = 0;          // levels from the root to the leaves
};

// Receives each page record as it is finished.
class PageSink {
 public:
  virtual ~PageSink() = default;
  // False when the page could not be written; the writer stops there.
  virtual bool WritePage(int32_t pageNumber, std::span<const uint8_t> record) = 0;
};

enum class TreeError {
  kNone,
  kKeyTooLong,       // a key longer than the key length
  kTooManyEntries,   // more than 57^maxDepth - 1 entries
  kWriteFailed,      // the sink refused a page
  kBadDepth,         // maxDepth outside 1..6: a caller's mistake, said, not mended
};

struct TreeResult {
  TreeError Error = TreeError::kNone;
  TreeShape Shape;
};

// The most entries a tree of `depth` levels holds: 57^depth - 1.
constexpr int64_t MostEntries(int depth) {
  int64_t most = 1;
  for (int d = 0; d < depth; ++d) most *= PageItemCapacity + 1;
  return most - 1;
}

// Writes the tree of `entries` (in key order) for key length k (0..30) to
// `sink`, at most `maxDepth` levels deep (1..6).
TreeResult WriteTree(int keyLength, std::span<const TreeEntry> entries, PageSink& sink,
                     int maxDepth = MaxTreeDepth);

}  // namespace format
