/*
 * Checks how key index files are created, opened and closed, comparing them byte for byte with
 * headers that NewIndexBytes builds by hand. Opening a missing file leaves a status the caller can
 * test, whereas an unusable key length, or a create on a name already taken, is expected to end in
 * a fatal report with a code, the file name and record number 0. One handle serves a whole test,
 * so an index that opened well is closed before the handle is used again.
 */
#include "store/key_index.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "store/status.h"
#include "store/store_codes.h"
#include "tests/support/store_fixture.h"

namespace store {
namespace {

using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::WriteFile;

// Numbers in the header are stored low byte first: a length of 1013 is 0x03F5, so byte 12 gets F5
// and byte 13 gets 03. The four FF bytes read as a 32-bit -1, and the root at byte 8 stays 0
// because a new index has no pages.
std::string NewIndexBytes(uint16_t recordLength) {
  std::string h(recordLength, '\0');
  h[0] = h[1] = h[2] = h[3] = '\xFF';
  h[12] = static_cast<char>(recordLength & 0xFF);
  h[13] = static_cast<char>(recordLength >> 8);
  return h;
}

class KeyIndexTest : public testing_support::StoreTest {
 protected:
  KeyIndex index_{};
};

TEST_F(KeyIndexTest, NewIndexFilesAreOneHeaderRecord) {
  struct Case {
    const char* Name;
    uint8_t KeyLength;
    // Sizes follow 509 + 56 * KeyLength: a key of 9 gives 509 + 504 = 1013, one of 30 gives 509 +
    // 1680 = 2189.
    size_t Size;
  } cases[] = {{"codex.idx", 9, 1013}, {"descx.idx", 30, 2189}, {"typex.idx", 8, 957}, {"zero.idx", 0, 509}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CreateKeyIndex(index_, c.Name, c.KeyLength, true);
    EXPECT_TRUE(StoreOk());
    EXPECT_EQ(index_.TreeRoot, 0);
    EXPECT_EQ(index_.CursorDepth, 0);
    EXPECT_EQ(index_.KeyLength, c.KeyLength);
    EXPECT_TRUE(index_.DuplicatesFlag);
    // The header counts as a record, so an index without pages has 1.
    EXPECT_EQ(index_.RecordCount, 1);
    CloseKeyIndex(index_);
    const std::string bytes = ReadFile(c.Name);
    ASSERT_EQ(bytes.size(), c.Size);
    EXPECT_EQ(bytes, NewIndexBytes(static_cast<uint16_t>(c.Size)));
  }
  EXPECT_EQ(ReadFile("codex.idx").substr(12, 2), "\xF5\x03");
}

TEST_F(KeyIndexTest, OpenReadsTheRootAndChecksThePageLength) {
  CreateKeyIndex(index_, "descx.idx", 30, true);
  CloseKeyIndex(index_);
  CreateKeyIndex(index_, "typex.idx", 8, true);
  CloseKeyIndex(index_);

  // The duplicates flag comes from the call, not the file: this index was created with true and
  // opens with false.
  OpenKeyIndex(index_, "descx.idx", 30, false);
  EXPECT_TRUE(StoreOk());
  EXPECT_FALSE(index_.DuplicatesFlag);
  CloseKeyIndex(index_);

  EXPECT_FATAL(OpenKeyIndex(index_, "descx.idx", 9, true), kPageLengthMismatch, "descx.idx", 0);
  // A 957-byte file read with 2189-byte records: the header is not whole.
  EXPECT_FATAL(OpenKeyIndex(index_, "typex.idx", 30, true), kReadShort, "typex.idx", 0);
  // A key of 31 would need 509 + 1736 = 2245 bytes, more than this file has, yet the code is not
  // kReadShort: the key length is checked before the header is read.
  EXPECT_FATAL(OpenKeyIndex(index_, "typex.idx", 31, true), kKeyTooLong, "typex.idx", 0);
}

TEST_F(KeyIndexTest, OpeningAMissingIndexCreatesNothing) {
  OpenKeyIndex(index_, "codex.idx", 9, true);
  EXPECT_FALSE(StoreOk());
  EXPECT_EQ(StoreIoCode(), ENOENT);
  EXPECT_FALSE(FileExists("codex.idx"));
}

TEST_F(KeyIndexTest, CreateRefusesLongKeysAfterCreatingTheFile) {
  EXPECT_FATAL(CreateKeyIndex(index_, "long.idx", 31, true), kKeyTooLong, "long.idx", 0);
  EXPECT_TRUE(FileExists("long.idx"));
  EXPECT_EQ(ReadFile("long.idx"), "");
}

TEST_F(KeyIndexTest, CreateNeverReplacesAFileThatExists) {
  // A directory makes the open fail although the name is taken, so the create that follows meets
  // something it could destroy.
  ASSERT_EQ(mkdir("codex.idx", 0755), 0);
  OpenKeyIndex(index_, "codex.idx", 9, true);
  ASSERT_FALSE(StoreOk());
  EXPECT_FATAL(CreateKeyIndex(index_, "codex.idx", 9, true), EEXIST, "codex.idx", 0);
  struct stat st;
  ASSERT_EQ(stat("codex.idx", &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(KeyIndexTest, CloseLeavesAnUnchangedIndexAsItWas) {
  // The header's tail is not zero: a close that wrote the header back would
  // show, and would undo a root another program set meanwhile.
  std::string header = NewIndexBytes(957);
  header[8] = 3;  // RootPage 3
  for (size_t i = 14; i < header.size(); ++i) header[i] = '\x77';
  const std::string pages(3 * 957, '\0');
  WriteFile("typex.idx", header + pages);

  OpenKeyIndex(index_, "typex.idx", 8, true);
  ASSERT_TRUE(StoreOk());
  EXPECT_EQ(index_.TreeRoot, 3);
  EXPECT_EQ(index_.RecordCount, 4);
  std::string moved = header;
  moved[8] = 4;  // the maintaining program split the root meanwhile
  WriteFile("typex.idx", moved + pages);
  CloseKeyIndex(index_);

  EXPECT_EQ(ReadFile("typex.idx"), moved + pages);
}

}  // namespace
}  // namespace store
