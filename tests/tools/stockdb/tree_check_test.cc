// The check import makes of each index page as the tree writer finishes it:
// silent on the writer's own trees at and around each level's limits, and
// on a page changed on its way to the file it names the fault, as check
// would find it in the file.
#include "tools/stockdb/checking/tree_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "format/index_page.h"
#include "format/little_endian.h"
#include "tests/tools/stockdb/tree_keys.h"

namespace stockdb {
namespace {

constexpr int kTypeKeyLength = 8;  // typex.idx: the index the check is made for below

using tree_keys::Keys;
using tree_keys::MakeKeys;

// The writer's pages, each changed by `change` (page number, bytes) before
// the check sees it.
class ChangingSink : public format::PageSink {
 public:
  // The sink keeps only a reference to `to`, so the target must outlive it.
  ChangingSink(format::PageSink& to, std::function<void(int32_t, std::vector<uint8_t>&)> change)
      : to_(to), change_(std::move(change)) {}
  bool WritePage(int32_t page, std::span<const uint8_t> record) override {
    std::vector<uint8_t> bytes(record.begin(), record.end());
    // An empty std::function throws when called, so a run without a change skips it and passes the
    // page on as it was written.
    if (change_) change_(page, bytes);
    return to_.WritePage(page, bytes);
  }

 private:
  format::PageSink& to_;
  std::function<void(int32_t, std::vector<uint8_t>&)> change_;
};

// Writes a tree of `count` entries through ChangingSink into the check and returns what the check
// found. A negative `inUse` stands for `count`, and an empty `used` for every record being in use,
// so a plain call describes a sound database.
Findings Checked(int count, std::function<void(int32_t, std::vector<uint8_t>&)> change = {},
                 int64_t inUse = -1, std::function<bool(int64_t)> used = {}) {
  const Keys keys = MakeKeys(count);
  Findings findings;
  TreeCheck check(IndexId::kType, keys.Entries, count, used ? used : [](int64_t) { return true; },
                  inUse < 0 ? count : inUse, findings);
  ChangingSink sink(check, std::move(change));
  const format::TreeResult result = format::WriteTree(kTypeKeyLength, keys.Entries, sink);
  // Holds for changed pages too: the check must record a fault in `findings` and still accept the
  // page, since a refused page would end the write with kWriteFailed.
  EXPECT_EQ(result.Error, format::TreeError::kNone);
  // Finish needs the root's page number, which is known only once the last page is written.
  check.Finish(result.Shape.RootPage);
  return findings;
}

bool HasKind(const Findings& findings, std::string_view kind) {
  for (const Finding& f : findings.Kept()) {
    if (f.Kind == kind) return true;
  }
  return false;
}

std::string Listed(const Findings& findings) {
  std::string text;
  for (const Finding& f : findings.Kept()) text += FormatFinding(f) + "\n";
  return text;
}

class TreeCheckSizeTest : public testing::TestWithParam<int> {};

TEST_P(TreeCheckSizeTest, TheWritersOwnTreeIsSound) {
  const Findings findings = Checked(GetParam());
  EXPECT_EQ(findings.TotalErrors(), 0) << Listed(findings);
  EXPECT_EQ(findings.TotalWarnings(), 0) << Listed(findings);
}

// A page holds 56 items and an inner page has 57 children, so one level ends at 56 entries and two
// levels at 56 + 57 * 56 = 3248; 3249 is the first size with three.
INSTANTIATE_TEST_SUITE_P(Sizes, TreeCheckSizeTest, testing::Values(0, 1, 56, 57, 58, 3248, 3249, 3250, 20000));

constexpr int kItems = 5000;  // three levels

TEST(TreeCheckTest, AKeyChangedOnAPageIsAMismatch) {
  const Findings findings = Checked(kItems, [](int32_t page, std::vector<uint8_t>& bytes) {
    // Flips the low bit of a character inside the key text, turning a '0' into '1'. The length
    // stays the same, and the one changed key must give exactly one error.
    if (page == 7) bytes[format::ItemOffset(3, kTypeKeyLength) + 9 + 1] ^= 1;
  });
  EXPECT_TRUE(HasKind(findings, "key-mismatch")) << Listed(findings);
  EXPECT_EQ(findings.Errors(FileId::kType), 1) << Listed(findings);
}

TEST(TreeCheckTest, ARecordNamedTwiceAndOneLeftOutAreBothSaid) {
  const Findings findings = Checked(kItems, [](int32_t page, std::vector<uint8_t>& bytes) {
    // An item begins with its record number. Record 1 already belongs to the first entry, so this
    // item now names it a second time under another key.
    if (page == 2) format::PutInt32(bytes.data() + format::ItemOffset(1, kTypeKeyLength), 1);
  });
  EXPECT_TRUE(HasKind(findings, "key-mismatch")) << Listed(findings);
  EXPECT_TRUE(HasKind(findings, "named-twice")) << Listed(findings);
}

TEST(TreeCheckTest, AChildReferenceToAnotherPageBreaksTheTree) {
  bool changed = false;
  const Findings findings = Checked(kItems, [&changed](int32_t, std::vector<uint8_t>& bytes) {
    const format::PageRecord record(bytes.data(), kTypeKeyLength);
    // Leaves have first child 0, so this waits for the first inner page and changes that one
    // alone. The flag is captured by reference so that the test can tell afterwards that a page
    // was really changed.
    if (record.FirstChild() == 0 || changed) return;
    format::PutInt32(bytes.data() + 1, record.FirstChild() + 1);
    changed = true;
  });
  EXPECT_TRUE(changed);
  EXPECT_TRUE(HasKind(findings, "page-reference")) << Listed(findings);
}

TEST(TreeCheckTest, AnItemCountPastTheCapacityIsSaid) {
  const Findings findings = Checked(kItems, [](int32_t page, std::vector<uint8_t>& bytes) {
    // Byte 0 is the page's item count, and 57 is one more than a page can hold.
    if (page == 1) bytes[0] = 57;
  });
  EXPECT_TRUE(HasKind(findings, "item-count")) << Listed(findings);
}

TEST(TreeCheckTest, AnItemLeftOffAPageIsSaid) {
  const Findings findings = Checked(kItems, [](int32_t page, std::vector<uint8_t>& bytes) {
    if (page == 1) --bytes[0];
  });
  EXPECT_GT(findings.Errors(FileId::kType), 0) << Listed(findings);
}

TEST(TreeCheckTest, AFreeRecordNamedAndCountsThatDifferAreSaid) {
  // The pages stay as written; only the facts about the data file differ. It claims 4999 records
  // in use against 5000 entries, and calls record 17 free although an entry names it.
  const Findings findings = Checked(kItems, {}, kItems - 1, [](int64_t r) { return r != 17; });
  EXPECT_TRUE(HasKind(findings, "free-record-named")) << Listed(findings);
  EXPECT_TRUE(HasKind(findings, "entry-count")) << Listed(findings);
}

TEST(TreeCheckTest, EntriesOutOfKeyOrderAreSaid) {
  Keys keys = MakeKeys(100);
  // Equal keys come in runs of three, so the two must lie in different runs: entry 10 has K000003
  // and entry 90 K000030. Writer and check get the same swapped entries, which leaves the order
  // itself as the fault.
  std::swap(keys.Entries[10], keys.Entries[90]);
  Findings findings;
  TreeCheck check(IndexId::kType, keys.Entries, 100, [](int64_t) { return true; }, 100, findings);
  const format::TreeResult result = format::WriteTree(kTypeKeyLength, keys.Entries, check);
  check.Finish(result.Shape.RootPage);
  EXPECT_TRUE(HasKind(findings, "key-order")) << Listed(findings);
}

}  // namespace
}  // namespace stockdb
