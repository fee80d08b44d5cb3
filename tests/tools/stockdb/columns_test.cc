// The exchange's column table: its names in the order export writes them,
// each field where format/stock_layout.h puts it, and the hand-written
// column list of `stockdb import --help` kept to the table.
#include "tools/stockdb/exchange/columns.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "format/stock_layout.h"
#include "tests/support/programs.h"
#include "tests/support/run_program.h"

namespace {

namespace layout = format::stock_layout;
using stockdb::columns::ColumnKind;
using stockdb::columns::FindColumn;
using stockdb::columns::kColumnCount;
using stockdb::columns::kColumns;
using stockdb::columns::NameOf;

// The columns as export has always written them; a new one is added here
// where its row stands in the table.
std::vector<std::string> ExportedNames() {
  std::vector<std::string> names = {
      "record",          "code",          "description",          "type",
      "unit",            "begin",         "net_received",         "net_distributed",
      "returned_distributed", "returned_received", "net_adjustment", "on_hand"};
  for (int part = 1; part <= 10; ++part) names.push_back("on_hand_" + std::to_string(part));
  for (int slot = 1; slot <= 30; ++slot) names.push_back("movement_" + std::to_string(slot));
  names.push_back("raw");
  return names;
}

TEST(ColumnsTest, ColumnNamesAreExportsOwnAndFoundByName) {
  const std::vector<std::string> expected = ExportedNames();
  ASSERT_EQ(kColumnCount, expected.size());
  for (size_t place = 0; place < kColumnCount; ++place) {
    EXPECT_EQ(NameOf(place), expected[place]) << place;
    EXPECT_EQ(FindColumn(expected[place]), static_cast<int>(place)) << expected[place];
  }
  // Names match exactly: no number past a run's end, no stem alone, no other case.
  for (const char* unknown :
       {"on_hand_0", "on_hand_11", "on_hand_01", "movement_", "movement_31", "Code", "raw ", ""}) {
    EXPECT_EQ(FindColumn(unknown), -1) << unknown;
  }
}

TEST(ColumnsTest, EachColumnTakesItsFieldWhereTheLayoutPutsIt) {
  struct Case {
    const char* Name;
    ColumnKind Kind;
    size_t Offset;
    size_t Capacity;
  };
  const Case cases[] = {
      {"record", ColumnKind::kRecordNumber, 0, 0},
      {"code", ColumnKind::kText, layout::kCodeOffset, layout::kCodeCapacity},
      {"description", ColumnKind::kText, layout::kDescriptionOffset, layout::kDescriptionCapacity},
      {"type", ColumnKind::kText, layout::kTypeOffset, layout::kTypeCapacity},
      {"unit", ColumnKind::kText, layout::kUnitOffset, 255},
      {"begin", ColumnKind::kQuantity, layout::kBeginQtyOffset, 0},
      {"net_received", ColumnKind::kQuantity, layout::kNetRecvdQtyOffset, 0},
      {"net_distributed", ColumnKind::kQuantity, layout::kNetDistQtyOffset, 0},
      {"returned_distributed", ColumnKind::kQuantity, layout::kRetDistQtyOffset, 0},
      {"returned_received", ColumnKind::kQuantity, layout::kRetRecvQtyOffset, 0},
      {"net_adjustment", ColumnKind::kQuantity, layout::kNetAdjustQtyOffset, 0},
      {"on_hand", ColumnKind::kOnHandTotal, 0, 0},
      {"on_hand_1", ColumnKind::kQuantity, layout::OnHandPartOffset(1), 0},
      {"on_hand_7", ColumnKind::kQuantity, layout::OnHandPartOffset(7), 0},
      {"on_hand_10", ColumnKind::kQuantity, layout::OnHandPartOffset(10), 0},
      {"movement_1", ColumnKind::kText, layout::MovementCodeOffset(1), layout::kMovementCodeCapacity},
      {"movement_17", ColumnKind::kText, layout::MovementCodeOffset(17), layout::kMovementCodeCapacity},
      {"movement_30", ColumnKind::kText, layout::MovementCodeOffset(30), layout::kMovementCodeCapacity},
      {"raw", ColumnKind::kRaw, 0, layout::kRecordLength},
  };
  for (const Case& c : cases) {
    const int place = FindColumn(c.Name);
    ASSERT_GE(place, 0) << c.Name;
    const stockdb::columns::Column& column = kColumns[static_cast<size_t>(place)];
    EXPECT_EQ(column.Spec->Kind, c.Kind) << c.Name;
    EXPECT_EQ(column.Offset, c.Offset) << c.Name;
    EXPECT_EQ(column.Spec->Capacity, c.Capacity) << c.Name;
    // Only the on-hand parts are summed into on_hand.
    EXPECT_EQ(column.Spec->OnHandPart, std::string(c.Name).starts_with("on_hand_")) << c.Name;
  }
}

// The help lists the columns by hand, wrapped to the screen: each of the
// table's columns must be there (a run as its first and last), or a new one
// would import without the help naming it.
TEST(ColumnsTest, ImportHelpNamesEveryColumn) {
  using namespace testing_support;
  const RunResult help = RunProgram(programs::kStockdb, {.Args = {"import", "--help"}});
  ASSERT_TRUE(help.Exited(0)) << help.Describe();
  const size_t from = help.Stdout.find("The columns");
  ASSERT_NE(from, std::string::npos) << help.Stdout;
  const std::string list = help.Stdout.substr(from, help.Stdout.find(" are needed", from) - from);
  for (const stockdb::columns::ColumnSpec& spec : stockdb::columns::kColumnSpecs) {
    const std::string named = spec.IsRun() ? std::string(spec.Name) + "1 to " + std::string(spec.Name) +
                                                 std::to_string(spec.Count)
                                           : std::string(spec.Name);
    EXPECT_NE(list.find(" " + named + (spec.IsRun() ? "," : "")), std::string::npos) << named << "\n" << list;
  }
}

}  // namespace
