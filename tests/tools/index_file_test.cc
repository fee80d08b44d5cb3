/*
 * Checks the index files that WriteIndexFile lays out, both valid ones and ones damaged on
 * purpose. A file is a header record followed by pages of the same length, each found at its page
 * number times that length. A page has a count byte, a four-byte first child and 56 slots of k + 9
 * bytes, where k is the key length. Some tests compare raw bytes, others read the file back
 * through IndexBytes.
 */
#include "tools/fixture/index_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/named_case.h"
#include "tests/support/scratch_dir.h"
#include "tests/tools/bytes.h"
#include "tests/tools/index_reader.h"

namespace fixture {
namespace {

using fixture_test::Bytes;
using fixture_test::Concat;
using fixture_test::IndexBytes;
using fixture_test::Text;
using testing_support::PrintTo;
using testing_support::ReadFileBytes;
using testing_support::ScratchDir;

// Record 0 is the header, so page n is record n. The file must hold at least n + 1 records, as
// nothing is checked here.
Bytes Record(const Bytes& file, size_t n, size_t length) {
  return Bytes(file.begin() + n * length, file.begin() + (n + 1) * length);
}

struct EmptyIndexCase {
  int KeyLength;
  Bytes RecordLength;  // little-endian, as in the header
  size_t FileSize;
};

void PrintTo(const EmptyIndexCase& c, std::ostream* os) { *os << "k=" << c.KeyLength; }

class EmptyIndexTest : public testing::TestWithParam<EmptyIndexCase> {};

TEST_P(EmptyIndexTest, IsOneHeaderRecordOfThePageLength) {
  ScratchDir dir;
  WriteIndexFile(dir.File("index"), GetParam().KeyLength, {});
  const size_t size = GetParam().FileSize;
  // The fields take 4 + 8 + 2 = 14 bytes, and zeros fill the rest of the page length.
  EXPECT_EQ(ReadFileBytes(dir.File("index")),
            Concat({{0xFF, 0xFF, 0xFF, 0xFF}, Bytes(8, 0), GetParam().RecordLength, Bytes(size - 14, 0)}));
}

// The sizes follow from 5 + 56 * (k + 9): a key length of 9 gives 5 + 56 * 18 = 1013, or 0x03F5,
// stored as F5 03. A key length of 0 still leaves nine bytes a slot, 509 in all.
INSTANTIATE_TEST_SUITE_P(KeyLengths, EmptyIndexTest,
                         testing::Values(EmptyIndexCase{9, {0xF5, 0x03}, 1013},
                                         EmptyIndexCase{30, {0x8D, 0x08}, 2189},
                                         EmptyIndexCase{8, {0xBD, 0x03}, 957},
                                         EmptyIndexCase{0, {0xFD, 0x01}, 509}));

struct PageLayoutCase {
  int KeyLength;
  std::string FullKey;  // exactly k characters
  Bytes Page;            // the whole page record expected
};

void PrintTo(const PageLayoutCase& c, std::ostream* os) { *os << "k=" << c.KeyLength; }

class PageLayoutTest : public testing::TestWithParam<PageLayoutCase> {};

// A slot holds the record number, the child page, the key's length byte and k key bytes. The short
// key shows the zero padding, the full one that the next slot starts right after it, and -2 how a
// negative number is stored.
TEST_P(PageLayoutTest, PacksSlotsToTheKeyLength) {
  ScratchDir dir;
  const std::vector<IndexPage> pages = {
      {.Number = 1,
       .FirstChild = 7,
       .Items = {{.RecordNumber = 0x01020304, .ChildPage = 5, .Key = "AB"},
                 {.RecordNumber = -2, .ChildPage = 0, .Key = GetParam().FullKey}}}};
  WriteIndexFile(dir.File("index"), GetParam().KeyLength, pages, {.RootPage = 1});

  const Bytes file = ReadFileBytes(dir.File("index"));
  const size_t length = GetParam().Page.size();
  ASSERT_EQ(file.size(), 2 * length);
  // The root page number sits at offset 8 of the header.
  EXPECT_EQ(Bytes(file.begin() + 8, file.begin() + 12), (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(Record(file, 1, length), GetParam().Page);
}

// Two slots are used, so 54 empty ones of k + 9 bytes follow: 17 bytes each for k = 8, 39 for k =
// 30.
INSTANTIATE_TEST_SUITE_P(
    KeyLengths, PageLayoutTest,
    testing::Values(
        PageLayoutCase{8, "HAMMERS!",
                       Concat({{2, 7, 0, 0, 0},
                               {4, 3, 2, 1, 5, 0, 0, 0, 2, 'A', 'B'}, Bytes(6, 0),
                               {0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 8}, Text("HAMMERS!"),
                               Bytes(54 * 17, 0)})},
        PageLayoutCase{30, std::string(30, 'z'),
                       Concat({{2, 7, 0, 0, 0},
                               {4, 3, 2, 1, 5, 0, 0, 0, 2, 'A', 'B'}, Bytes(28, 0),
                               {0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 30}, Bytes(30, 'z'),
                               Bytes(54 * 39, 0)})}));

// An explicit ItemCount or KeyLength replaces the derived value only in its own byte. The count of
// 200 exceeds the 56 slots and the length of 31 exceeds k = 9, yet no slot moves.
TEST(IndexFileTest, WritesDamagedCountsAndLengthBytesAsGiven) {
  ScratchDir dir;
  const std::vector<IndexPage> pages = {
      {.Number = 1,
       .ItemCount = 200,
       .Items = {{.RecordNumber = 1, .Key = "a"},
                 {.RecordNumber = 2, .Key = "b", .KeyLength = 31},
                 {.RecordNumber = 3, .Key = "c"}}}};
  WriteIndexFile(dir.File("index"), 9, pages, {.RootPage = 1});

  const Bytes page = Record(ReadFileBytes(dir.File("index")), 1, 1013);
  EXPECT_EQ(page[0], 200);
  // Slots are 18 bytes here, so slot 2 starts at 5 + 18 = 23 and its length byte is at 31. Slot 3
  // starts at 5 + 2 * 18 = 41.
  EXPECT_EQ(page[5 + 18 + 8], 31);                          // slot 2's length byte
  EXPECT_EQ(page[5 + 18 + 9], 'b');
  EXPECT_EQ(Bytes(page.begin() + 41, page.begin() + 45), (Bytes{3, 0, 0, 0}));  // slot 3
}

// The highest page number sets the file's size: page 5 needs six records with the header. Pages
// may be given in any order, and the numbers not given are filled with zeros so that the others
// keep their places.
TEST(IndexFileTest, UnusedPageNumbersAreZeroPages) {
  ScratchDir dir;
  const std::vector<IndexPage> pages = {{.Number = 5, .FirstChild = 2, .Items = {{.Key = ""}}},
                                        {.Number = 2, .Items = {{.Key = ""}, {.Key = ""}}}};
  WriteIndexFile(dir.File("index"), 0, pages, {.RootPage = 5});

  const Bytes file = ReadFileBytes(dir.File("index"));
  ASSERT_EQ(file.size(), 6u * 509);
  for (size_t gap : {1, 3, 4}) EXPECT_EQ(Record(file, gap, 509), Bytes(509, 0)) << gap;
  const IndexBytes index(file, 0);
  EXPECT_EQ(index.Page(5).FirstChild, 2);
  EXPECT_EQ(index.Page(2).ItemCount, 2);
}

// The header claims records of 1013 bytes and a root page 4, but the file is a single record of
// 2189 bytes. The real size comes from the key length alone.
TEST(IndexFileTest, HeaderCanDisagreeWithTheFile) {
  ScratchDir dir;
  WriteIndexFile(dir.File("index"), 30, {},
                 {.FreeHead = 3, .FreeCount = 1, .RootPage = 4, .RecordLength = 1013});
  const IndexBytes index(ReadFileBytes(dir.File("index")), 30);
  EXPECT_EQ(index.Size(), 2189u);
  EXPECT_EQ(index.FreeHead(), 3);
  EXPECT_EQ(index.FreeCount(), 1);
  EXPECT_EQ(index.RootPage(), 4);
  EXPECT_EQ(index.RecordLength(), 1013);
}

struct RejectCase {
  const char* Name;
  int KeyLength;
  std::vector<IndexPage> Pages;
};

class IndexFileRejectTest : public testing::TestWithParam<RejectCase> {};

// The file must not exist afterwards, so the pages have to be checked before it is created.
TEST_P(IndexFileRejectTest, ThrowsAndWritesNothing) {
  ScratchDir dir;
  EXPECT_THROW(WriteIndexFile(dir.File("index"), GetParam().KeyLength, GetParam().Pages),
               std::invalid_argument);
  EXPECT_FALSE(std::filesystem::exists(dir.File("index")));
}

// The limits are tried one step outside: 31 and -1 for the key length, 57 items for 56 slots. A
// length byte may be false, but key text longer than k is refused because it would run into the
// next slot.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, IndexFileRejectTest,
    testing::Values(RejectCase{"KeyLengthAbove30", 31, {}},
                    RejectCase{"NegativeKeyLength", -1, {}},
                    RejectCase{"PageZero", 9, {{.Number = 0}}},
                    RejectCase{"PageTwice", 9, {{.Number = 3}, {.Number = 3}}},
                    RejectCase{"MoreThan56Items", 9, {{.Number = 1, .Items = std::vector<IndexItem>(57)}}},
                    RejectCase{"KeyLongerThanK", 2, {{.Number = 1, .Items = {{.Key = "abc"}}}}}),
    testing_support::CaseName());

}  // namespace
}  // namespace fixture
