#include "physical/item_lines.h"

#include <cmath>
#include <string_view>

#include "physical/report_pages.h"
#include "physical/report_totals.h"
#include "platform/printer.h"
#include "stock/stock_files.h"

namespace physical {
namespace {

constexpr std::string_view kAdjustmentLabel = "     Net Adjustment qty:";

// A quantity's block: its zero mark, or the gap and the value.
struct QuantityBlock {
  std::string_view ZeroMark;
  int Gap;
};
constexpr QuantityBlock kBegin{"       --  ", 1};
constexpr QuantityBlock kNetRecvd{"        --   ", 3};
constexpr QuantityBlock kNetDist{"     --     ", 2};
constexpr QuantityBlock kRetDist{"       --    ", 3};
constexpr QuantityBlock kRetRecv{"      --     ", 3};
constexpr QuantityBlock kOnHand{"         --   ", 4};

// Each block is as wide with its zero mark as with a value.
constexpr bool AsWideAsAValue(const QuantityBlock& block) {
  return block.ZeroMark.size() == static_cast<size_t>(block.Gap + kQuantityWidth);
}
static_assert(AsWideAsAValue(kBegin) && AsWideAsAValue(kNetRecvd) && AsWideAsAValue(kNetDist) &&
              AsWideAsAValue(kRetDist) && AsWideAsAValue(kRetRecv) && AsWideAsAValue(kOnHand));

void PrintBlock(const QuantityBlock& block, bool isZero, double value) {
  if (isZero) {
    platform::PrinterWrite(block.ZeroMark);
    return;
  }
  PrintQuantityField(block.Gap, value);
}

void PrintBlock(const QuantityBlock& block, const stock::Real48& q) { PrintBlock(block, q.IsZero(), q.Value()); }

}  // namespace

bool HasAdjustMovement(const stock::StockRecord& item) {
  for (int i = 1; i <= stock::kMovementCodeCount; ++i) {
    const std::string_view code = item.MovementCode(i);
    if (code == "Tko" || code == "Tki") return true;
  }
  return false;
}

void PrintItemLines() {
  const stock::StockRecord& item = stock::CurrentStock;
  const bool adjusted = HasAdjustMovement(item);

  platform::PrinterWriteLeft(item.Code(), 9);
  platform::PrinterWrite(' ');
  platform::PrinterWriteLeft(item.Description(), 30);
  PrintBlock(kBegin, item.BeginQty());
  PrintBlock(kNetRecvd, item.NetRecvdQty());
  PrintBlock(kNetDist, item.NetDistQty());
  PrintBlock(kRetDist, item.RetDistQty());
  PrintBlock(kRetRecv, item.RetRecvQty());
  // A sum of parts is zero as the record's zero is: +0, never a negative zero.
  PrintBlock(kOnHand, ItemOnHand == 0 && !std::signbit(ItemOnHand), ItemOnHand);
  platform::PrinterWriteBlanks(3);
  platform::PrinterWrite(item.Unit());
  platform::PrinterWrite("\r\r\n");

  if (adjusted) {
    platform::PrinterWrite(item.Code());
    platform::PrinterWrite(kAdjustmentLabel);
    PrintQuantityField(0, item.NetAdjustQty().Value());
    platform::PrinterWrite(' ');
    platform::PrinterWrite(item.Unit());
    platform::PrinterWrite("\r\n");
    TotalAdjustQty += item.NetAdjustQty().Value();
  }
}

}  // namespace physical
