#include "tools/stockgen/database_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/faulty_file_system.h"
#include "tests/support/scratch_dir.h"
#include "tests/tools/stockgen/index_check.h"
#include "tools/stockgen/depth_limit.h"
#include "tools/stockgen/inserted_indexes.h"
#include "tools/stockgen/item_generator.h"

namespace stockgen {
namespace {

using stockgen_test::EachRecordOnce;
using stockgen_test::GrownTreeOfDepth;
using stockgen_test::InKeyOrder;
using stockgen_test::ReadIndexFile;
using testing_support::ReadFileBytes;
using testing_support::ScratchDir;

constexpr size_t kRecord = 1246;

// The key fields of a data record, read at the offsets of the record format
// itself rather than through the generator's layout constants.
struct KeyField {
  const char* Index;
  int KeyLength;
  size_t Offset;
};
constexpr KeyField kKeyFields[] = {
    {"codex.idx", 9, 2}, {"descx.idx", 30, 12}, {"typex.idx", 8, 43}};

std::string FieldText(const std::vector<uint8_t>& data, int32_t record, size_t offset) {
  const uint8_t* field = &data[static_cast<size_t>(record) * kRecord + offset];
  return std::string(reinterpret_cast<const char*>(field + 1), field[0]);
}

using Database = std::tuple<int /*items*/, uint64_t /*seed*/>;

class InsertedDatabaseTest : public testing::TestWithParam<Database> {};

// Every index is a grown tree over all N records, and pairs record r with
// exactly the text that record r holds in the index's field.
TEST_P(InsertedDatabaseTest, IndexesAreGrownTreesOverTheDataRecords) {
  const auto [count, seed] = GetParam();
  ScratchDir dir;
  const auto items = GenerateItems(count, seed);
  StockFilesSummary summary;
  ASSERT_TRUE(WriteStockFiles(dir.File("db"), items, IndexBuild::kInserted, &summary).IsOk());
  EXPECT_EQ(summary.ItemCount, count);

  const std::vector<uint8_t> data = ReadFileBytes(dir.File("db/stockdat.dta"));
  ASSERT_EQ(data.size(), (static_cast<size_t>(count) + 1) * kRecord);
  std::vector<uint8_t> header(kRecord, 0);
  std::fill_n(header.begin(), 4, 0xFF);
  header[12] = 0xDE;
  header[13] = 0x04;
  EXPECT_TRUE(std::equal(header.begin(), header.end(), data.begin())) << "data header record";

  ASSERT_EQ(summary.Indexes.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const KeyField& field = kKeyFields[i];
    SCOPED_TRACE(field.Index);
    const auto index = ReadIndexFile(dir.File(std::string("db/") + field.Index), field.KeyLength);
    EXPECT_EQ(summary.Indexes[i].FileName, field.Index);
    EXPECT_TRUE(EachRecordOnce(index.Walk, count));
    EXPECT_TRUE(InKeyOrder(index.Walk));
    EXPECT_TRUE(GrownTreeOfDepth(index, summary.Indexes[i].Depth));
    EXPECT_LE(summary.Indexes[i].Depth, 3);
    EXPECT_EQ(static_cast<int32_t>(index.Walk.ItemCounts.size()), summary.Indexes[i].PageCount);
    EXPECT_EQ(index.FreeHead, -1);
    EXPECT_EQ(index.FreeCount, 0);
    int mismatches = 0;
    for (const auto& [key, record] : index.Walk.Entries) {
      if (record >= 1 && record <= count && FieldText(data, record, field.Offset) != key &&
          ++mismatches <= 3) {
        ADD_FAILURE() << "record " << record << " holds \"" << FieldText(data, record, field.Offset)
                      << "\", the index pairs it with \"" << key << "\"";
      }
    }
  }
}

// From nothing, through the first split, to three levels in the type index.
INSTANTIATE_TEST_SUITE_P(Sizes, InsertedDatabaseTest,
                         testing::Combine(testing::Values(0, 1, 57, 300, 2500, 12000),
                                          testing::Values(kDefaultSeed, 7, 424242)));

class SameSeedTest : public testing::TestWithParam<IndexBuild> {};

TEST_P(SameSeedTest, GivesTheSameBytesAndAnotherSeedDoesNot) {
  ScratchDir dir;
  ASSERT_TRUE(WriteStockFiles(dir.File("a"), GenerateItems(700, 99), GetParam()).IsOk());
  ASSERT_TRUE(WriteStockFiles(dir.File("b"), GenerateItems(700, 99), GetParam()).IsOk());
  ASSERT_TRUE(WriteStockFiles(dir.File("c"), GenerateItems(700, 100), GetParam()).IsOk());
  for (const char* file : {"stockdat.dta", "codex.idx", "descx.idx", "typex.idx"}) {
    const auto a = ReadFileBytes(dir.File(std::string("a/") + file));
    EXPECT_FALSE(a.empty()) << file;
    EXPECT_EQ(a, ReadFileBytes(dir.File(std::string("b/") + file))) << file;
    EXPECT_NE(a, ReadFileBytes(dir.File(std::string("c/") + file))) << file;
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, SameSeedTest,
                         testing::Values(IndexBuild::kInserted, IndexBuild::kPacked));

// Growing indexes cannot hold the largest database in three levels. The
// refusal names the most leading items that do fit, which is exact: one more
// item gives some index a fourth level.
TEST(TooDeepTest, RefusalNamesTheLargestCountThatFits) {
  const auto items = GenerateItems(kMostItems);
  const InsertedIndexes refused = BuildInsertedIndexes(items);
  EXPECT_EQ(refused.Status.KindOf(), base::Status::Kind::kInvalid);
  EXPECT_NE(refused.Status.Detail().find("--full"), std::string::npos) << refused.Status.Detail();
  const int64_t largest = refused.Fitting;
  EXPECT_NE(refused.Status.Detail().find("at most " + std::to_string(largest) + " items fit"), std::string::npos)
      << refused.Status.Detail();
  ASSERT_GT(largest, 0);
  ASSERT_LT(largest, kMostItems);

  const std::span<const StockItem> all(items);
  const InsertedIndexes fitting = BuildInsertedIndexes(all.first(static_cast<size_t>(largest)));
  ASSERT_TRUE(fitting.Status.IsOk()) << fitting.Status.ToString();
  EXPECT_EQ(fitting.Fitting, largest);
  int deepest = 0;
  for (const auto& tree : fitting.Trees) deepest = std::max(deepest, tree.Depth());
  EXPECT_EQ(deepest, 3);
  EXPECT_FALSE(BuildInsertedIndexes(all.first(static_cast<size_t>(largest) + 1)).Status.IsOk());

  // Refused before anything is written: an existing database stays as it was.
  ScratchDir dir;
  std::filesystem::create_directories(dir.File("db"));
  std::ofstream(dir.File("db/stockdat.dta")) << "old";
  EXPECT_EQ(WriteStockFiles(dir.File("db"), all.first(static_cast<size_t>(largest) + 1), IndexBuild::kInserted)
                .ToString(),
            refused.Status.ToString());
  EXPECT_EQ(ReadFileBytes(dir.File("db/stockdat.dta")), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_FALSE(std::filesystem::exists(dir.File("db/codex.idx")));
}

TEST(TooDeepTest, MoreItemsThanThreeFullLevelsAreRefusedEvenPacked) {
  ScratchDir dir;
  const std::vector<StockItem> items(kMostItems + 1);
  const base::Status written = WriteStockFiles(dir.File("db"), items, IndexBuild::kPacked);
  EXPECT_EQ(written.Detail(), "185193 items need more than the 3 index levels the reports follow, which hold at most 185192");
  EXPECT_FALSE(std::filesystem::exists(dir.File("db")));
}

// Without --force a database is written only where none is: each of the
// four files is looked for, and a look that fails tells nothing, so it is
// no leave to write either (a file behind a failing look may be there).
TEST(NothingToReplaceTest, WritesOnlyWhereTheLooksFoundNothing) {
  ScratchDir dir;
  EXPECT_TRUE(CheckNothingToReplace(dir.File("none")).IsOk());
  ASSERT_TRUE(WriteStockFiles(dir.File("db"), GenerateItems(3), IndexBuild::kInserted).IsOk());
  std::filesystem::remove(dir.File("db/stockdat.dta"));
  const base::Status there = CheckNothingToReplace(dir.File("db"));
  EXPECT_EQ(there.KindOf(), base::Status::Kind::kInvalid);
  EXPECT_EQ(there.File(), dir.File("db/codex.idx"));

  testing_support::FaultyFileSystem files;
  files.Only(testing_support::FileCall::kLook);
  files.FailAt(1, EIO, true);
  const testing_support::FaultyFileSystem::Installed installed(files);
  const base::Status unseen = CheckNothingToReplace(dir.File("none"));
  EXPECT_EQ(unseen.KindOf(), base::Status::Kind::kSystem);
  EXPECT_EQ(unseen.Errno(), EIO);
  EXPECT_EQ(FailureText(unseen), "cannot look at " + dir.File("none/stockdat.dta") + ": " + std::strerror(EIO));
}

}  // namespace
}  // namespace stockgen
