/*
 * Checks the record files byte by byte against spelled-out contents. Record 0 is a header of four
 * little-endian fields in 14 bytes, filled up to the record length, and the data records follow
 * it. Tests write into a scratch directory and read the whole file back, while PutCountedString is
 * checked on a buffer in memory.
 */
#include "tools/fixture/fixture_record_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "tests/support/named_case.h"
#include "tests/support/scratch_dir.h"
#include "tests/tools/bytes.h"

namespace fixture {
namespace {

using fixture_test::Bytes;
using fixture_test::Concat;
using testing_support::PrintTo;
using testing_support::ReadFileBytes;
using testing_support::ScratchDir;

// 1246 is 0x04DE, stored as DE 04. The 14 header bytes and 1232 zeros make up one full record. The
// four FF bytes are the default free head, -1.
TEST(RecordFileTest, NewStockDataFileIsOneHeaderRecord) {
  ScratchDir dir;
  WriteRecordFile(dir.File("stockdat.dta"), 1246, {});
  EXPECT_EQ(ReadFileBytes(dir.File("stockdat.dta")),
            Concat({{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0xDE, 0x04}, Bytes(1232, 0)}));
}

TEST(RecordFileTest, DataRecordsFollowTheHeaderInOrder) {
  ScratchDir dir;
  const std::vector<Record> records = {Record(20, 0x11), Record(20, 0x22), Record(20, 0x33)};
  WriteRecordFile(dir.File("data"), 20, records);
  const Bytes file = ReadFileBytes(dir.File("data"));
  // The header and three records of 20 bytes make 80. A shorter file must stop the test here, or
  // the iterators below would run past its end.
  ASSERT_EQ(file.size(), 80u);
  for (size_t n = 1; n <= 3; ++n) {
    EXPECT_EQ(Bytes(file.begin() + n * 20, file.begin() + (n + 1) * 20), records[n - 1]) << n;
  }
}

struct HeaderCase {
  const char* Name;
  HeaderFields Fields;
  Bytes Expected;  // the whole header record of a file of 20-byte records
};

class RecordFileHeaderTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(RecordFileHeaderTest, WritesEachFieldAsGiven) {
  ScratchDir dir;
  WriteRecordFile(dir.File("data"), 20, {}, GetParam().Fields);
  EXPECT_EQ(ReadFileBytes(dir.File("data")), GetParam().Expected);
}

// Each case changes one part of the header and leaves the rest at its defaults. RootPage
// 0x01020304 appears as 4, 3, 2, 1. A given RecordLength changes only the stored number: the file
// still has 20-byte records although its header says 1246.
INSTANTIATE_TEST_SUITE_P(
    Fields, RecordFileHeaderTest,
    testing::Values(
        HeaderCase{"Defaults", {}, Concat({{0xFF, 0xFF, 0xFF, 0xFF}, Bytes(8, 0), {20, 0}, Bytes(6, 0)})},
        HeaderCase{"FreeChain",
                   {.FreeHead = 9, .FreeCount = 2},
                   Concat({{9, 0, 0, 0, 2, 0, 0, 0}, Bytes(4, 0), {20, 0}, Bytes(6, 0)})},
        HeaderCase{"RootPage",
                   {.RootPage = 0x01020304},
                   Concat({{0xFF, 0xFF, 0xFF, 0xFF}, Bytes(4, 0), {4, 3, 2, 1, 20, 0}, Bytes(6, 0)})},
        HeaderCase{"MismatchedRecordLength",
                   {.RecordLength = 1246},
                   Concat({{0xFF, 0xFF, 0xFF, 0xFF}, Bytes(8, 0), {0xDE, 0x04}, Bytes(6, 0)})},
        HeaderCase{"JunkAfterTheFields",
                   {.TailFill = 0xAA},
                   Concat({{0xFF, 0xFF, 0xFF, 0xFF}, Bytes(8, 0), {20, 0}, Bytes(6, 0xAA)})}),
    testing_support::CaseName());

TEST(RecordFileTest, RefusesRecordsThatDoNotFitAndWritesNothing) {
  ScratchDir dir;
  // 13 is one byte too short for the header fields.
  EXPECT_THROW(WriteRecordFile(dir.File("short"), 13, {}), std::invalid_argument);
  const std::vector<Record> uneven = {Record(20), Record(19)};
  EXPECT_THROW(WriteRecordFile(dir.File("uneven"), 20, uneven), std::invalid_argument);
  // The second uneven record is the bad one, so the absence of the file shows that all lengths are
  // checked before anything is created.
  EXPECT_FALSE(std::filesystem::exists(dir.File("short")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("uneven")));
}

struct CountedStringCase {
  const char* Name;
  size_t Capacity;
  std::string Text;
  uint8_t Pad;
  Bytes Expected;  // the field, between two untouched 0xEE bytes
};

class PutCountedStringTest : public testing::TestWithParam<CountedStringCase> {};

TEST_P(PutCountedStringTest, WritesLengthTextAndPadding) {
  const CountedStringCase& c = GetParam();
  // Room for a guard byte, the length byte, Capacity characters and another guard byte: a capacity
  // of 9 gives 12 bytes. Comparing the whole record then also catches a write outside the field.
  Bytes record(c.Capacity + 3, 0xEE);
  PutCountedString(record, 1, c.Capacity, c.Text, c.Pad);
  EXPECT_EQ(record, Concat({{0xEE}, c.Expected, {0xEE}}));
}

// The length byte counts the text without its padding: "kg" in a field of 4 stores 2, then the
// text and two blanks. A full field has no padding.
INSTANTIATE_TEST_SUITE_P(
    Fields, PutCountedStringTest,
    testing::Values(
        CountedStringCase{"Short", 9, "ABC", 0, {3, 'A', 'B', 'C', 0, 0, 0, 0, 0, 0}},
        CountedStringCase{"Full", 3, "Tki", 0, {3, 'T', 'k', 'i'}},
        CountedStringCase{"Empty", 2, "", 0, {0, 0, 0}},
        CountedStringCase{"BlankPadded", 4, "kg", ' ', {2, 'k', 'g', ' ', ' '}}),
    testing_support::CaseName());

TEST(PutCountedStringTest, RefusesTextOrFieldThatDoesNotFit) {
  Bytes record(12);
  EXPECT_THROW(PutCountedString(record, 0, 3, "Tkio"), std::invalid_argument);
  // The text fits, but the field does not: at offset 2 it needs 11 bytes, up to 13, and the record
  // has 12.
  EXPECT_THROW(PutCountedString(record, 2, 10, "x"), std::out_of_range);
}

}  // namespace
}  // namespace fixture
