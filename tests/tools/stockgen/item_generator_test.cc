/*
 * Tests the generated stock items themselves, before any file is written from them. One test
 * compares runs of different length and seed, one holds the fields to the sizes of the data
 * record, and the last searches whole databases for a table of awkward cases. Each case is a named
 * predicate over one item, and a database passes when at least one of its items satisfies it.
 */
#include "tools/stockgen/item_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace stockgen {
namespace {

// The shorter run must be the exact beginning of the longer one, so item i may depend on the seed
// and on i but not on how many items are asked for.
TEST(ItemGeneratorTest, FirstItemsOfASeedDoNotDependOnTheCount) {
  const auto fewer = GenerateItems(400, 5);
  const auto more = GenerateItems(1200, 5);
  // std::equal below reads as many items from `more` as `fewer` has, so the size is settled first.
  ASSERT_EQ(more.size(), 1200u);
  EXPECT_TRUE(std::equal(fewer.begin(), fewer.end(), more.begin()));
  EXPECT_NE(GenerateItems(400, 6), fewer);
}

// The limits 9, 30 and 8 are also the key lengths of the code, description and type indexes. A
// description may be empty, so its lower end is not tested.
TEST(ItemGeneratorTest, EveryFieldFitsItsRecordField) {
  const std::set<std::string> units = {"PCS", "BOX", "KG", "M", "L", "ROLL", "SET", "PAIR"};
  for (const StockItem& item : GenerateItems(5000)) {
    ASSERT_FALSE(item.Code.empty());
    ASSERT_LE(item.Code.size(), 9u) << item.Code;
    ASSERT_LE(item.Description.size(), 30u) << item.Description;
    ASSERT_FALSE(item.Type.empty());
    ASSERT_LE(item.Type.size(), 8u) << item.Type;
    ASSERT_TRUE(units.count(item.Unit)) << item.Unit;
  }
}

// The cases the report programs have to get right, each present in a
// database of a few thousand items whatever the seed.
struct Feature {
  const char* Name;
  std::function<bool(const StockItem&)> Holds;
};

// True if any of the six quantity totals or any on-hand part passes `test`. Values are in
// hundredths: 275 is 2.75.
bool AnyQty(const StockItem& item, const std::function<bool(Hundredths)>& test) {
  const Hundredths fields[] = {item.BeginQty,   item.NetRecvdQty, item.NetDistQty,
                               item.RetDistQty, item.RetRecvQty,  item.NetAdjustQty};
  return std::any_of(std::begin(fields), std::end(fields), test) ||
         std::any_of(item.OnHandParts.begin(), item.OnHandParts.end(), test);
}

const Feature kFeatures[] = {
    {"code of 9 characters", [](const StockItem& i) { return i.Code.size() == 9; }},
    {"description of 30 characters", [](const StockItem& i) { return i.Description.size() == 30; }},
    {"empty description", [](const StockItem& i) { return i.Description.empty(); }},
    {"description above 0x7F",
     [](const StockItem& i) {
       // Without the cast a signed char would never exceed 0x7F.
       return std::any_of(i.Description.begin(), i.Description.end(),
                          [](char c) { return static_cast<unsigned char>(c) > 0x7F; });
     }},
    {"type of 8 characters", [](const StockItem& i) { return i.Type.size() == 8; }},
    {"lowercase type",
     [](const StockItem& i) { return std::islower(static_cast<unsigned char>(i.Type.back())); }},
    {"every quantity zero",
     [](const StockItem& i) { return !AnyQty(i, [](Hundredths q) { return q != 0; }); }},
    {"negative on-hand", [](const StockItem& i) { return i.OnHand() < 0; }},
    {"on-hand in two parts or more",
     [](const StockItem& i) {
       // At most 8 zeros among the ten parts means that two or more are in use.
       return std::count(i.OnHandParts.begin(), i.OnHandParts.end(), 0) <= 8;
     }},
    {"on-hand in part 10", [](const StockItem& i) { return i.OnHandParts[9] != 0; }},
    {"quantity in quarters",
     [](const StockItem& i) {
       // The remainder takes the sign of the dividend: 275 % 100 is 75, but -275 % 100 is -75, so
       // both are tested.
       return AnyQty(i, [](Hundredths q) { return q % 100 == 75 || q % 100 == -75; });
     }},
    {"quantity in hundredths",
     [](const StockItem& i) { return AnyQty(i, [](Hundredths q) { return q % 25 != 0; }); }},
    {"quantity of thousands",
     [](const StockItem& i) { return AnyQty(i, [](Hundredths q) { return q >= 1000'00; }); }},
    {"stock take in slot 30", [](const StockItem& i) { return IsStockTake(i.Movements[29]); }},
    {"all 30 slots used",
     [](const StockItem& i) {
       return std::count(i.Movements.begin(), i.Movements.end(), Movement::kNone) == 0;
     }},
    {"only a case slip of a stock take",
     [](const StockItem& i) {
       // The slips count here only when the item has no stock take, so an item with both does not
       // satisfy this case.
       return !i.HasStockTake() &&
              (std::count(i.Movements.begin(), i.Movements.end(), Movement::kTakeInSlip) +
               std::count(i.Movements.begin(), i.Movements.end(), Movement::kTakeOutSlip)) > 0;
     }},
    {"stock take with zero adjustment",
     [](const StockItem& i) { return i.HasStockTake() && i.NetAdjustQty == 0; }},
    {"negative adjustment", [](const StockItem& i) { return i.NetAdjustQty < 0; }},
    {"no movements at all",
     [](const StockItem& i) {
       return std::count(i.Movements.begin(), i.Movements.end(), Movement::kNone) == 30;
     }},
};

TEST(ItemGeneratorTest, DatabasesHoldTheAwkwardCases) {
  // Several seeds, so that a case present by luck under one of them does not pass for a property
  // of the generator.
  for (uint64_t seed : {kDefaultSeed, uint64_t{7}, uint64_t{424242}}) {
    const auto items = GenerateItems(3000, seed);
    for (const Feature& feature : kFeatures) {
      EXPECT_TRUE(std::any_of(items.begin(), items.end(), feature.Holds))
          << feature.Name << ", seed " << seed;
    }
    std::map<std::string, int> codes;
    for (const StockItem& item : items) ++codes[item.Code];
    // Counts the codes that occur more than once, not the items bearing them: a code used three
    // times adds one. Some must repeat, but fewer than 3000 / 50 = 60.
    const auto repeated =
        std::count_if(codes.begin(), codes.end(), [](const auto& c) { return c.second > 1; });
    EXPECT_GT(repeated, 0) << "seed " << seed;
    EXPECT_LT(repeated, 3000 / 50) << "codes are meant to be mostly unique, seed " << seed;
    std::set<std::string> types;
    for (const StockItem& item : items) types.insert(item.Type);
    EXPECT_GE(types.size(), 12u) << "seed " << seed;
  }
}

}  // namespace
}  // namespace stockgen
