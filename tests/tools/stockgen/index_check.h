// Checks of a written index file as the report programs would meet it, made
// through the independent reader so that the generator is compared with the
// format and not with itself.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "tests/tools/index_reader.h"

namespace stockgen_test {

struct IndexFile {
  size_t Size = 0;
  int32_t FreeHead = 0;
  int32_t FreeCount = 0;
  int32_t RootPage = 0;
  int RecordLength = 0;
  fixture_test::Walk Walk;  // from the root, in key order
};

IndexFile ReadIndexFile(const std::string& path, int keyLength);

// Byte order with unsigned bytes, a proper prefix first; written here rather
// than taken from the generator.
bool UnsignedBefore(std::string_view a, std::string_view b);

// Keys never decrease, and entries with equal keys come in increasing record
// number.
testing::AssertionResult InKeyOrder(const fixture_test::Walk& walk);

// Records 1..count each appear exactly once.
testing::AssertionResult EachRecordOnce(const fixture_test::Walk& walk, int64_t count);

// What insertion leaves: no page reached twice, the root with 1..56 items,
// every other page with 28..56, all leaves at depth `depth`.
testing::AssertionResult GrownTreeOfDepth(const IndexFile& index, int depth);

}  // namespace stockgen_test
