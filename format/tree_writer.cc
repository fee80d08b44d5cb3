#include "format/tree_writer.h"

#include <array>
#include <vector>

namespace format {
namespace {

constexpr int kMaxWriterDepth = 6;

class Writer {
 public:
  Writer(int keyLength, std::span<const TreeEntry> entries, PageSink& sink)
      : entries_(entries), sink_(sink) {
    for (int d = 0; d < kMaxWriterDepth; ++d) pages_.emplace_back(keyLength);
  }

  // Writes the subtree of the next `count` entries, `depth` levels deep, and
  // returns its page number (0 on a sink failure).
  int32_t Subtree(int64_t count, int depth, bool isRoot) {
    PageImage& page = pages_[static_cast<size_t>(depth - 1)];
    std::array<int64_t, PageItemCapacity + 1> below{};
    const int items = depth == 1 ? static_cast<int>(count) : Split(count, depth, isRoot, below);

    // The page image of this level is filled while the levels below are
    // written, each with its own image.
    int32_t firstChild = 0;
    if (depth > 1) {
      firstChild = Subtree(below[0], depth - 1, false);
      if (firstChild == 0) return 0;
    }
    page.Clear();
    page.SetFirstChild(firstChild);
    page.SetItemCount(static_cast<uint8_t>(items));
    for (int i = 1; i <= items; ++i) {
      const TreeEntry& entry = entries_[next_++];
      int32_t child = 0;
      if (depth > 1) {
        child = Subtree(below[static_cast<size_t>(i)], depth - 1, false);
        if (child == 0) return 0;
      }
      // The levels below reuse their own images only, so this one is intact.
      page.SetItem(i, entry.RecordNumber, child, entry.Key);
    }
    const int32_t number = ++pageCount_;
    if (!sink_.WritePage(number, page.Bytes())) return 0;
    return number;
  }

  int32_t PageCount() const { return pageCount_; }

 private:
  // The item count of a page heading `depth` levels over `count` entries,
  // and the entries of each subtree below it: the fewest items that let the
  // subtrees hold the rest, which is then shared out as evenly as can be.
  // With the fewest levels that hold the entries, an even share never falls
  // below the 28-item pages a subtree needs (the tests check it).
  static int Split(int64_t count, int depth, bool isRoot, std::array<int64_t, PageItemCapacity + 1>& below) {
    const int64_t most = MostEntries(depth - 1);
    int items = isRoot ? 1 : kMinPageItems;
    while (items < PageItemCapacity && count - items > (items + 1) * most) ++items;
    const int64_t rest = count - items;
    const int64_t base = rest / (items + 1);
    const int64_t extra = rest % (items + 1);
    for (int c = 0; c <= items; ++c) below[static_cast<size_t>(c)] = base + (c < extra ? 1 : 0);
    return items;
  }

  std::span<const TreeEntry> entries_;
  PageSink& sink_;
  std::vector<PageImage> pages_;  // one per level
  size_t next_ = 0;
  int32_t pageCount_ = 0;
};

}  // namespace

TreeResult WriteTree(int keyLength, std::span<const TreeEntry> entries, PageSink& sink, int maxDepth) {
  if (maxDepth < 1 || maxDepth > kMaxWriterDepth) return {TreeError::kBadDepth, {}};
  const auto count = static_cast<int64_t>(entries.size());
  if (count > MostEntries(maxDepth)) return {TreeError::kTooManyEntries, {}};
  for (const TreeEntry& entry : entries) {
    if (entry.Key.size() > static_cast<size_t>(keyLength)) return {TreeError::kKeyTooLong, {}};
  }
  if (count == 0) return {};

  int depth = 1;
  while (MostEntries(depth) < count) ++depth;
  Writer writer(keyLength, entries, sink);
  const int32_t root = writer.Subtree(count, depth, true);
  if (root == 0) return {TreeError::kWriteFailed, {}};
  return {TreeError::kNone, {root, writer.PageCount(), depth}};
}

}  // namespace format
