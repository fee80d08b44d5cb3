// stockdb check against databases damaged one way at a time: each damage is
// named where it lies, with exactly the consequences it has, and nothing
// else; what the format allows gives warnings only.
#include "tools/stockdb/checking/check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/named_case.h"
#include "tests/support/scratch_dir.h"
#include "tools/fixture/fixture_record_file.h"
#include "tools/fixture/index_file.h"
#include "tools/fixture/index_tree.h"
#include "tools/stockdb/database/database.h"

namespace stockdb {
namespace {

using fixture::IndexItem;
using fixture::IndexPage;
using testing_support::PrintTo;

// The count 57 is 28 + 1 + 28, which TwoLevelPages spells out as records 1 to 28, 29 and 30 to 57.
// Changing it alone would unbalance the right page and upset the numbers the cases expect.
constexpr int kItems = 57;  // a root of one item over two pages of 28

// Offsets of the keyed fields, written from the record layout here rather
// than taken from the code under test.
constexpr size_t kCodeAt = 2, kDescriptionAt = 12, kTypeAt = 43;

// The number is padded to three digits so that text order and record order agree: 7 gives "T007",
// which sorts before "T010". Beyond 999 that would no longer hold.
std::string Key(char field, int r) {
  char text[16];
  std::snprintf(text, sizeof text, "%c%03d", field, r);
  return text;
}

// Every byte starts as zero, so whatever the three keyed fields leave untouched is zero. The keys
// come from the same Key() the index pages use, which is why the clean database matches.
fixture::Record Item(int r) {
  fixture::Record record(1246, 0);
  // The fields adjoin: Code's length byte is at 2 and its nine characters at 3 to 11, Description
  // starts at 12 with characters up to 42, and Type starts at 43.
  fixture::PutCountedString(record, kCodeAt, 9, Key('C', r));
  fixture::PutCountedString(record, kDescriptionAt, 30, Key('D', r));
  fixture::PutCountedString(record, kTypeAt, 8, Key('T', r));
  return record;
}

struct IndexFileSpec {
  const char* Name;
  int KeyLength;
  char Field;
};
const IndexFileSpec kIndexFiles[] = {{"codex.idx", 9, 'C'}, {"descx.idx", 30, 'D'}, {"typex.idx", 8, 'T'}};

// Pages of a clean two-level index over records 1..57: root page 1 holds
// record 29, page 2 records 1..28 before it, page 3 records 30..57 after.
std::vector<IndexPage> TwoLevelPages(char field) {
  // FirstChild leads to the keys before item 1, an item's ChildPage to the keys after that item.
  // Damaging the item's ChildPage therefore cuts off page 3 only.
  IndexPage root{.Number = 1, .FirstChild = 2, .Items = {{.RecordNumber = 29, .ChildPage = 3, .Key = Key(field, 29)}}};
  IndexPage left{.Number = 2}, right{.Number = 3};
  for (int r = 1; r <= 28; ++r) left.Items.push_back({.RecordNumber = r, .Key = Key(field, r)});
  for (int r = 30; r <= kItems; ++r) right.Items.push_back({.RecordNumber = r, .Key = Key(field, r)});
  // The vector's order is the page order, so p[0] is page 1, p[1] page 2 and p[2] page 3. The
  // damages below depend on it.
  return {root, left, right};
}

fixture::HeaderFields Rooted(int32_t root) { return {.RootPage = root}; }

// A finding as the tests compare it: file, kind, severity.
using Seen = std::tuple<std::string, std::string, Severity>;

// SetUp writes a clean database into the scratch directory; a test then overwrites one or more
// files, and Check() opens the directory and reports on what is there. Members are public because
// the damage functions in kDamageCases are not members and reach them through a CheckTest&.
class CheckTest : public testing::Test {
 public:
  void SetUp() override {
    std::vector<fixture::Record> records;
    for (int r = 1; r <= kItems; ++r) records.push_back(Item(r));
    // Record r is Data[r - 1]. A change to Data reaches the file only when WriteData is called
    // again.
    Data = records;
    WriteData();
    for (const auto& index : kIndexFiles) WriteIndex(index.Name, TwoLevelPages(index.Field));
  }

  void WriteData(const fixture::HeaderFields& header = {}) {
    fixture::WriteRecordFile(Dir.File("stockdat.dta"), 1246, Data, header);
  }
  void WriteIndex(const std::string& name, const std::vector<IndexPage>& pages,
                  const fixture::HeaderFields& header = Rooted(1)) {
    // The key length follows from the name, and a name other than the first two gets 8. A case
    // that wants a wrong length has to call fixture::WriteIndexFile itself.
    const int k = name == "codex.idx" ? 9 : name == "descx.idx" ? 30 : 8;
    fixture::WriteIndexFile(Dir.File(name), k, pages, header);
  }
  // typex.idx's clean pages, changed by `change`.
  void DamageTypes(const std::function<void(std::vector<IndexPage>&)>& change,
                   const fixture::HeaderFields& header = Rooted(1)) {
    // Each call starts from clean pages, so a second call replaces the first damage instead of
    // adding to it.
    auto pages = TwoLevelPages('T');
    change(pages);
    WriteIndex("typex.idx", pages, header);
  }

  // The database is opened anew at each call, so a test can write, check, write again and check
  // again.
  CheckResult Check() { return CheckDatabase(OpenDatabase(Dir.Path()), 0); }

  // A set folds repeated findings into one: 28 lost records give a single "record-missing". Page,
  // record and item are dropped here, so tests look those up with FindingOf.
  static std::set<Seen> Kinds(const CheckResult& result) {
    std::set<Seen> kinds;
    for (const Finding& f : result.Found.Kept()) {
      // The names are copied into strings, so the set stays valid after a temporary result is
      // gone, as in Kinds(Check()).
      kinds.insert({std::string(SpecOf(f.File).Name), std::string(f.Kind), f.Level});
    }
    return kinds;
  }
  // The finding of that kind, which must be there.
  static const Finding& FindingOf(const CheckResult& result, std::string_view kind) {
    // The first match in kept order wins, so where a kind occurs several times only its first
    // place is compared.
    for (const Finding& f : result.Found.Kept()) {
      if (f.Kind == kind) return f;
    }
    // ADD_FAILURE marks the test failed and goes on; the fatal FAIL() returns without a value and
    // would not compile in a function that returns one.
    ADD_FAILURE() << "no finding of kind " << kind;
    // Static, so the returned reference outlives the call. The caller's comparisons then run
    // against a blank finding.
    static const Finding none;
    return none;
  }

  testing_support::ScratchDir Dir;
  std::vector<fixture::Record> Data;
};

constexpr Severity kE = Severity::kError;
constexpr Severity kW = Severity::kWarning;

TEST_F(CheckTest, CleanDatabaseHasNoFinding) {
  const CheckResult result = Check();
  EXPECT_EQ(Kinds(result), std::set<Seen>{});
  for (const IndexCheck& index : result.Indexes) {
    EXPECT_TRUE(index.Intact);
    // All 57 entries count, the root's own item included: 28 + 1 + 28.
    EXPECT_EQ(index.Walk.Entries, kItems);
    EXPECT_EQ(index.Walk.Depth, 2);
  }
}

struct DamageCase {
  const char* Name;
  std::function<void(CheckTest&)> Damage;
  // Compared for equality, so an unexpected finding fails the case just as an absent one does.
  std::set<Seen> Expected;
  // Where the first expected finding lies: its kind, and page (or record) and item.
  const char* Kind;
  Where At;
  // The page number for Where::kPage; 0 in the cases that lie in a header or concern the whole
  // file.
  int64_t Number;
  // Counted from 1, so damage to Items[4] is expected at item 5; 0 where no single item is at
  // fault.
  int Item;
};

class DamageTest : public CheckTest, public testing::WithParamInterface<DamageCase> {};

// With page 3 out of reach the walk finds 28 + 1 = 29 entries against 57 records, and records 30
// to 57 are missing. It must stay above kDamageCases, which copies it during initialization.
const std::set<Seen> kTypesLoseTheirRight = {{"typex.idx", "entry-count", kE}, {"typex.idx", "record-missing", kE}};

// The base is taken by value, so the shared set is left as it was for the next case.
std::set<Seen> With(std::set<Seen> base, std::initializer_list<Seen> more) {
  base.insert(more);
  return base;
}

// Each case damages one thing and lists all that follows from it. In KeysOutOfOrder, for example,
// swapping Items[2] and Items[3] puts T004 before T003, so the fault lies at item 4, the first key
// below its predecessor; every record is still named, so nothing else is expected.
const DamageCase kDamageCases[] = {
    {"ItemCountAbove56",
     [](CheckTest& t) { t.DamageTypes([](auto& p) { p[2].ItemCount = 57; }); },
     With(kTypesLoseTheirRight, {{"typex.idx", "item-count", kE}}), "item-count", Where::kPage, 3, 0},
    {"KeyLengthByteAboveTheKeyLength",
     [](CheckTest& t) { t.DamageTypes([](auto& p) { p[1].Items[4].KeyLength = 200; }); },
     {{"typex.idx", "key-length", kE}, {"typex.idx", "key-mismatch", kE}}, "key-length", Where::kPage, 2, 5},
    {"ChildPagePastTheEnd",
     [](CheckTest& t) { t.DamageTypes([](auto& p) { p[0].Items[0].ChildPage = 9; }); },
     With(kTypesLoseTheirRight, {{"typex.idx", "page-past-end", kE}, {"typex.idx", "unreached-page", kW}}),
     "page-past-end", Where::kPage, 1, 1},
    {"ChildPageOutsideThe16BitRange",
     [](CheckTest& t) { t.DamageTypes([](auto& p) { p[0].Items[0].ChildPage = 40000; }); },
     With(kTypesLoseTheirRight, {{"typex.idx", "page-reference", kE}, {"typex.idx", "unreached-page", kW}}),
     "page-reference", Where::kPage, 1, 1},
    {"NegativeChildPage",
     [](CheckTest& t) { t.DamageTypes([](auto& p) { p[0].Items[0].ChildPage = -2; }); },
     With(kTypesLoseTheirRight, {{"typex.idx", "page-reference", kE}, {"typex.idx", "unreached-page", kW}}),
     "page-reference", Where::kPage, 1, 1},
    {"CycleBackToTheRoot",
     [](CheckTest& t) { t.DamageTypes([](auto& p) { p[0].Items[0].ChildPage = 1; }); },
     With(kTypesLoseTheirRight, {{"typex.idx", "cycle", kE}, {"typex.idx", "unreached-page", kW}}), "cycle",
     Where::kPage, 1, 1},
    {"PageReachedTwice",
     [](CheckTest& t) { t.DamageTypes([](auto& p) { p[0].Items[0].ChildPage = 2; }); },
     With(kTypesLoseTheirRight, {{"typex.idx", "page-reached-twice", kE}, {"typex.idx", "unreached-page", kW}}),
     "page-reached-twice", Where::kPage, 1, 1},
    {"KeysOutOfOrder",
     [](CheckTest& t) { t.DamageTypes([](auto& p) { std::swap(p[1].Items[2], p[1].Items[3]); }); },
     {{"typex.idx", "key-order", kE}}, "key-order", Where::kPage, 2, 4},
    {"KeyUnequalToItsRecordsField",
     [](CheckTest& t) { t.DamageTypes([](auto& p) { p[1].Items[4].Key = "T005A"; }); },
     {{"typex.idx", "key-mismatch", kE}}, "key-mismatch", Where::kPage, 2, 5},
    {"RecordNumberPastTheDataFile",
     [](CheckTest& t) { t.DamageTypes([](auto& p) { p[1].Items[0].RecordNumber = 500; }); },
     {{"typex.idx", "record-range", kE}, {"typex.idx", "record-missing", kE}}, "record-range", Where::kPage, 2, 1},
    {"RecordNamedTwice",
     [](CheckTest& t) {
       // The key is record 1's own, so there is no key-mismatch, and the equal neighbours are not
       // expected as a key-order fault. The entries still number 57, but record 2 has lost its
       // name.
       t.DamageTypes([](auto& p) { p[1].Items[1] = {.RecordNumber = 1, .Key = "T001"}; });
     },
     {{"typex.idx", "named-twice", kE}, {"typex.idx", "record-missing", kE}}, "named-twice", Where::kPage, 2, 2},
    {"IndexOfAnotherKeyLength",
     [](CheckTest& t) {
       // Written with key length 9 where typex.idx has 8. The header finding stands alone: no
       // entry or record findings are expected after it.
       fixture::WriteIndexFile(t.Dir.File("typex.idx"), 9, TwoLevelPages('T'), Rooted(1));
     },
     {{"typex.idx", "record-length", kE}}, "record-length", Where::kHeader, 0, 0},
    {"RootPastTheEnd",
     [](CheckTest& t) { t.DamageTypes([](auto&) {}, Rooted(50)); },
     With(kTypesLoseTheirRight, {{"typex.idx", "page-past-end", kE}, {"typex.idx", "unreached-page", kW}}),
     "page-past-end", Where::kHeader, 0, 0},
    {"IndexMissing",
     [](CheckTest& t) { std::remove(t.Dir.File("typex.idx").c_str()); },
     {{"typex.idx", "missing", kE}}, "missing", Where::kFile, 0, 0},
    {"DataFreeCountAboveItsRecords",
     [](CheckTest& t) { t.WriteData({.FreeCount = 60}); },
     {{"stockdat.dta", "free-count", kE},
      {"stockdat.dta", "free-chain-length", kW},
      {"codex.idx", "entry-count", kE},
      {"descx.idx", "entry-count", kE},
      {"typex.idx", "entry-count", kE}},
     "free-count", Where::kHeader, 0, 0},
    {"IndexNamesAFreeRecord",
     [](CheckTest& t) {
       auto& d = t;
       d.Data.push_back(Item(58));
       // Four 0xFF bytes are the link -1. Byte 2 is also Code's length byte, which now reads 255
       // against a capacity of 9.
       d.Data.back()[0] = d.Data.back()[1] = d.Data.back()[2] = d.Data.back()[3] = 0xFF;  // the chain ends here
       // Of 58 records one is free, leaving 57 in use, so the two untouched indexes still have the
       // right entry count.
       d.WriteData({.FreeHead = 58, .FreeCount = 1});
       // This becomes item 29 of page 3 and the 58th entry, one too many. Because typex.idx names
       // record 58, the other two are expected to miss it; when no index names it, as in
       // RecordNamedByNoIndexAndNotFreeIsAWarning, there is no record-missing.
       d.DamageTypes([](auto& p) { p[2].Items.push_back({.RecordNumber = 58, .Key = "T058"}); });
     },
     {{"typex.idx", "free-record-named", kE},
      {"typex.idx", "entry-count", kE},
      {"stockdat.dta", "field-length", kE},  // the chain's link overlaps Code's length byte
      {"codex.idx", "record-missing", kE},
      {"descx.idx", "record-missing", kE}},
     "free-record-named", Where::kPage, 3, 29},
};

// SetUp has already written the clean files when Damage runs. The set of kinds is checked first,
// then the exact place of the case's main finding.
TEST_P(DamageTest, NamesTheFaultWithItsConsequencesOnly) {
  const DamageCase& c = GetParam();
  c.Damage(*this);
  const CheckResult result = Check();
  EXPECT_EQ(Kinds(result), c.Expected);
  const Finding& first = FindingOf(result, c.Kind);
  EXPECT_EQ(first.At, c.At);
  EXPECT_EQ(first.Number, c.Number);
  EXPECT_EQ(first.Item, c.Item);
  // Every case expects at least one error, so the total cannot be zero.
  EXPECT_GT(result.Found.TotalErrors(), 0);
}

// The case's Name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Check, DamageTest, testing::ValuesIn(kDamageCases),
                         [](const auto& test) { return std::string(test.param.Name); });

TEST_F(CheckTest, TreeDeeperThanThreeLevels) {
  std::vector<fixture::Entry> entries;
  for (int r = 1; r <= kItems; ++r) entries.push_back({Key('T', r), r});
  // Replaces the typex.idx from SetUp. Three levels of three items a page could hold 3 + 12 + 48 =
  // 63 entries, so it is Depth that forces the fourth level, not the 57 entries.
  fixture::WriteIndexTree(Dir.File("typex.idx"), 8, entries,
                          {.Depth = 4, .MaxItems = 3, .Fill = fixture::Spread::kEven});
  const CheckResult result = Check();
  const Finding& deep = FindingOf(result, "too-deep");
  EXPECT_EQ(deep.Level, Severity::kError);
  // Only the depth is wrong; small pages are warnings.
  for (const auto& [file, kind, level] : Kinds(result)) {
    if (level == Severity::kError) {
      EXPECT_EQ(kind, "too-deep");
    }
  }
  EXPECT_FALSE(result.Indexes[IndexId::kType].Intact);
}

TEST_F(CheckTest, LeavesAtDifferentDepths) {
  std::vector<fixture::Entry> entries;
  for (int r = 1; r <= kItems; ++r) entries.push_back({Key('T', r), r});
  fixture::WriteIndexTree(Dir.File("typex.idx"), 8, entries,
                          {.Depth = 3, .MaxItems = 8, .Fill = fixture::Spread::kPacked, .Balanced = false});
  const CheckResult result = Check();
  // Only errors are compared, by kind; warnings that this tree's shape may bring are left out.
  std::set<std::string> errors;
  for (const auto& [file, kind, level] : Kinds(result)) {
    if (level == Severity::kError) errors.insert(kind);
  }
  EXPECT_EQ(errors, (std::set<std::string>{"leaf-depth", "missing-child"}));
}

// Allowed by the format: small pages, free pages on the chain, records on
// the data file's free chain.
TEST_F(CheckTest, UnderfullPagesAreWarningsOnly) {
  std::vector<fixture::Entry> entries;
  for (int r = 1; r <= kItems; ++r) entries.push_back({Key('T', r), r});
  // Pages here hold at most 10 items. The clean pages of 28 give no such warning, so these lie
  // below the bound and those do not.
  fixture::WriteIndexTree(Dir.File("typex.idx"), 8, entries, {.Depth = 2, .MaxItems = 10, .Fill = fixture::Spread::kEven});
  const CheckResult result = Check();
  EXPECT_EQ(Kinds(result), (std::set<Seen>{{"typex.idx", "underfull", kW}}));
  EXPECT_EQ(result.Found.TotalErrors(), 0);
  // Warnings leave an index intact, unlike the depth error in TreeDeeperThanThreeLevels.
  EXPECT_TRUE(result.Indexes[IndexId::kType].Intact);
}

TEST_F(CheckTest, FreePagesOnTheChainAreNoFinding) {
  auto pages = TwoLevelPages('T');
  // Pages 4 and 5 free: 4 names 5, 5 ends the chain. A free page's first
  // four bytes are the link, which in a page are ItemCount and FirstChild.
  pages.push_back({.Number = 4, .ItemCount = 5, .FirstChild = 0});
  // The two values together make the link -1, the same mark that an empty chain has as its
  // FreeHead.
  pages.push_back({.Number = 5, .ItemCount = 0xFF, .FirstChild = -1});
  // FreeCount has to agree with the two pages on the chain, and RootPage must be given again
  // because this header takes the place of Rooted(1).
  WriteIndex("typex.idx", pages, {.FreeHead = 4, .FreeCount = 2, .RootPage = 1});
  EXPECT_EQ(Kinds(Check()), std::set<Seen>{});
}

TEST_F(CheckTest, PageNeitherReachedNorFreeIsAWarning) {
  auto pages = TwoLevelPages('T');
  // No page refers to page 4 and no chain holds it. Its item repeats record 1, yet no named-twice
  // is expected, since the walk does not get there.
  pages.push_back({.Number = 4, .Items = {{.RecordNumber = 1, .Key = "T001"}}});
  WriteIndex("typex.idx", pages);
  const CheckResult result = Check();
  EXPECT_EQ(Kinds(result), (std::set<Seen>{{"typex.idx", "unreached-page", kW}}));
  EXPECT_EQ(FindingOf(result, "unreached-page").Number, 4);
}

TEST_F(CheckTest, RecordNamedByNoIndexAndNotFreeIsAWarning) {
  Data.push_back(Item(58));
  // FreeCount 1 keeps the used records at 57, but the chain is empty.
  WriteData({.FreeHead = -1, .FreeCount = 1});
  const CheckResult result = Check();
  EXPECT_EQ(Kinds(result), (std::set<Seen>{{"stockdat.dta", "unnamed-record", kW},
                                           {"stockdat.dta", "free-chain-length", kW}}));
  EXPECT_EQ(FindingOf(result, "unnamed-record").Number, 58);
}

TEST_F(CheckTest, DataFreeChainThatLoopsIsAWarning) {
  Data.push_back(Item(58));
  Data.push_back(Item(59));
  auto link = [](fixture::Record& r, int32_t next) {
    // The link is stored low byte first: 59 becomes 59, 0, 0, 0. Code's length byte at 2 is thus
    // 0, which is valid, so no field-length finding arises as it does with a link of -1.
    for (int i = 0; i < 4; ++i) r[static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(next) >> (8 * i));
  };
  // Record 58 links to 59 and record 59 back to 58, so the chain has no end.
  link(Data[57], 59);
  link(Data[58], 58);
  // The count of 2 equals the records on the loop and leaves 57 in use, so only the loop itself is
  // reported.
  WriteData({.FreeHead = 58, .FreeCount = 2});
  const CheckResult result = Check();
  EXPECT_EQ(Kinds(result), (std::set<Seen>{{"stockdat.dta", "free-chain", kW}}));
  EXPECT_FALSE(result.Free[FileId::kData].Sound);
}

TEST_F(CheckTest, ManyFindingsOfAKindAreCountedPastTheLimit) {
  DamageTypes([](auto& p) { p[0].Items[0].ChildPage = 9; });  // 28 records lost
  // The limit applies to each kind: of 28 record-missing findings 20 are kept and 8 only counted.
  const CheckResult limited = CheckDatabase(OpenDatabase(Dir.Path()), 20);
  int64_t kept = 0;
  for (const Finding& f : limited.Found.Kept()) kept += f.Kind == "record-missing";
  EXPECT_EQ(kept, 20);
  // Fatal, because the next line reads element 0. A single entry also shows that no other kind
  // went over the limit.
  ASSERT_EQ(limited.Found.Omitted().size(), 1u);
  EXPECT_EQ(limited.Found.Omitted()[0].Count, 8);
  // The error total includes the omitted findings, so it equals that of a check made with the
  // other limit.
  EXPECT_EQ(limited.Found.Errors(FileId::kType), Check().Found.Errors(FileId::kType));
}

TEST_F(CheckTest, LengthByteAboveItsFieldIsTheRecordsFault) {
  // A length of 31 from byte 13 runs to byte 43, one past the field's 30 characters and onto
  // Type's length byte.
  Data[6][kDescriptionAt] = 31;  // record 7: the reports would print the Type's bytes as well
  WriteData();
  const CheckResult result = Check();
  // The key "D007" is not the field's first 30 characters either, which a
  // rebuild would take.
  EXPECT_EQ(Kinds(result), (std::set<Seen>{{"stockdat.dta", "field-length", kE}, {"descx.idx", "key-mismatch", kE}}));
  EXPECT_EQ(FindingOf(result, "field-length").Number, 7);
}

}  // namespace
}  // namespace stockdb
