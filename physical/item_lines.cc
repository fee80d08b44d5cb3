#include "physical/item_lines.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "physical/report_pages.h"
#include "physical/report_totals.h"
#include "platform/printer.h"
#include "stock/format_qty.h"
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

// The most a counted text can hold: its length byte says up to 255.
constexpr size_t kTextMax = 255;
// Both lines of an item at their longest: every text and every quantity.
constexpr size_t kItemLinesMax = (kTextMax + 1 + kTextMax + 6 * (4 + stock::kQtyTextMax) + 3 + kTextMax + 3) +
                                 (kTextMax + kAdjustmentLabel.size() + stock::kQtyTextMax + 1 + kTextMax + 2);
static_assert(kItemLinesMax <= platform::kPrinterLineMax);

void PrintQuantity(platform::PrinterLine& line, int gap, double value) {
  line.WriteBlanks(gap);
  line.Advance(stock::FormatQtyTo(value, kQuantityWidth, line.Room(stock::kQtyTextMax)));
}

void PrintBlock(platform::PrinterLine& line, const QuantityBlock& block, bool isZero, double value) {
  if (isZero) {
    line.Write(block.ZeroMark);
  } else {
    PrintQuantity(line, block.Gap, value);
  }
}

void PrintBlock(platform::PrinterLine& line, const QuantityBlock& block, const stock::Real48& q) {
  PrintBlock(line, block, q.IsZero(), q.Value());
}

}  // namespace

bool HasAdjustMovement(const stock::StockRecord& item) {
  // An element is four bytes, its length and three characters, so "Tko" and
  // "Tki" are each one word to compare with, length included; and the
  // thirty words are compared four at a time, without a branch each.
  constexpr uint8_t kTko[4] = {3, 'T', 'k', 'o'};
  constexpr uint8_t kTki[4] = {3, 'T', 'k', 'i'};
  static_assert(stock::layout::kMovementCodeCapacity == 3);
  uint32_t tko, tki;
  std::memcpy(&tko, kTko, 4);
  std::memcpy(&tki, kTki, 4);
  using Words = uint32_t __attribute__((vector_size(16)));
  constexpr int kPerVector = sizeof(Words) / 4;
  const uint8_t* const codes = item.Bytes + stock::layout::MovementCodeOffset(1);
  Words hits{};
  int i = 0;
  for (; i + kPerVector <= stock::kMovementCodeCount; i += kPerVector) {
    Words words;
    std::memcpy(&words, codes + 4 * i, sizeof words);
    hits |= (words == tko) | (words == tki);
  }
  bool found = false;
  for (int lane = 0; lane < kPerVector; ++lane) found |= hits[lane] != 0;
  for (; i < stock::kMovementCodeCount; ++i) {
    uint32_t code;
    std::memcpy(&code, codes + 4 * i, 4);
    found |= code == tko || code == tki;
  }
  return found;
}

void PrintItemLines() {
  const stock::StockRecord& item = stock::CurrentStock;
  const bool adjusted = HasAdjustMovement(item);
  platform::PrinterLine line(kItemLinesMax);

  line.WriteLeft(item.Code(), 9);
  line.Write(' ');
  line.WriteLeft(item.Description(), 30);
  PrintBlock(line, kBegin, item.BeginQty());
  PrintBlock(line, kNetRecvd, item.NetRecvdQty());
  PrintBlock(line, kNetDist, item.NetDistQty());
  PrintBlock(line, kRetDist, item.RetDistQty());
  PrintBlock(line, kRetRecv, item.RetRecvQty());
  // A sum of parts is zero as the record's zero is: +0, never a negative zero.
  PrintBlock(line, kOnHand, ItemOnHand == 0 && !std::signbit(ItemOnHand), ItemOnHand);
  line.WriteBlanks(3);
  line.Write(item.Unit());
  line.Write("\r\r\n");

  if (adjusted) {
    const stock::Real48 adjustment = item.NetAdjustQty();
    line.Write(item.Code());
    line.Write(kAdjustmentLabel);
    PrintQuantity(line, 0, adjustment.Value());
    line.Write(' ');
    line.Write(item.Unit());
    line.Write("\r\n");
    TotalAdjustQty += adjustment.Value();
  }
}

}  // namespace physical
