/*
 * Reads an index file back into an IndexFile and judges its tree for the generator's tests.
 * ReadIndexFile loads the whole file, copies the header's fields and walks the tree once; the
 * other checks work on that walk and do not touch the file again. Each check stops at the first
 * fault and describes it in its AssertionResult.
 */
#include "tests/tools/stockgen/index_check.h"

#include <algorithm>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace stockgen_test {

IndexFile ReadIndexFile(const std::string& path, int keyLength) {
  std::vector<uint8_t> bytes = testing_support::ReadFileBytes(path);
  IndexFile file;
  // Taken before the bytes are moved into the reader.
  file.Size = bytes.size();
  const fixture_test::IndexBytes index(std::move(bytes), keyLength);
  file.FreeHead = index.FreeHead();
  file.FreeCount = index.FreeCount();
  file.RootPage = index.RootPage();
  file.RecordLength = index.RecordLength();
  file.Walk = fixture_test::WalkInOrder(index);
  return file;
}

// Plain char may be signed, which would put 0x80 before 'A'; as unsigned bytes, 128 follows 65.
// Equal keys give false.
bool UnsignedBefore(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

testing::AssertionResult InKeyOrder(const fixture_test::Walk& walk) {
  for (size_t i = 1; i < walk.Entries.size(); ++i) {
    const auto& [key_before, record_before] = walk.Entries[i - 1];
    const auto& [key, record] = walk.Entries[i];
    // Strict in both parts: the same key with the same record twice in a row also fails.
    const bool ordered =
        UnsignedBefore(key_before, key) || (key_before == key && record_before < record);
    if (!ordered) {
      return testing::AssertionFailure()
             << "entry " << i << " (\"" << key << "\", record " << record << ") follows (\""
             << key_before << "\", record " << record_before << ")";
    }
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult EachRecordOnce(const fixture_test::Walk& walk, int64_t count) {
  std::vector<int> seen(static_cast<size_t>(count) + 1, 0);
  for (const auto& [key, record] : walk.Entries) {
    // Has to precede the count below, which uses the record number as an index into `seen`.
    if (record < 1 || record > count) {
      return testing::AssertionFailure() << "record " << record << " outside 1.." << count;
    }
    if (++seen[record] > 1) return testing::AssertionFailure() << "record " << record << " twice";
  }
  // With no record out of range or repeated, `count` entries can only be 1..count, so a missing
  // record shows here.
  if (static_cast<int64_t>(walk.Entries.size()) != count) {
    return testing::AssertionFailure() << walk.Entries.size() << " entries, expected " << count;
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult GrownTreeOfDepth(const IndexFile& index, int depth) {
  const fixture_test::Walk& walk = index.Walk;
  if (walk.RepeatedPages != 0) {
    return testing::AssertionFailure() << walk.RepeatedPages << " pages reached twice";
  }
  for (const auto& [page, items] : walk.ItemCounts) {
    // A split of 57 items leaves 28 on each side and moves one up, so a new root starts with a
    // single item.
    const int fewest = page == index.RootPage ? 1 : 28;
    if (items < fewest || items > 56) {
      return testing::AssertionFailure()
             << "page " << page << " holds " << items << " items, outside " << fewest << "..56";
    }
  }
  // An empty tree has no leaves, so depth 0 expects an empty set. Otherwise a single value proves
  // both that the leaves are level and that their depth is right.
  const std::set<int> expected = depth == 0 ? std::set<int>{} : std::set<int>{depth};
  if (walk.LeafDepths != expected) {
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << "leaves at depths";
    for (int d : walk.LeafDepths) failure << " " << d;
    return failure << ", expected all at " << depth;
  }
  return testing::AssertionSuccess();
}

}  // namespace stockgen_test
