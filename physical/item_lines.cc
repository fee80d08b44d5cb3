#include "physical/item_lines.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "physical/report_pages.h"
#include "physical/report_totals.h"
#include "dos/printer.h"
#include "stock/format_qty.h"
#include "stock/stock_files.h"

namespace physical {
namespace {

namespace layout = stock::layout;

constexpr std::string_view kAdjustmentLabel = "     Net Adjustment qty:";
constexpr size_t kCodeWidth = 9;
constexpr size_t kDescriptionWidth = 30;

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
// The room counts a block at its widest: the longest gap and the longest text.
constexpr int kGapMax = 4;
static_assert(kBegin.Gap <= kGapMax && kNetRecvd.Gap <= kGapMax && kNetDist.Gap <= kGapMax &&
              kRetDist.Gap <= kGapMax && kRetRecv.Gap <= kGapMax && kOnHand.Gap <= kGapMax);

// The most a counted text can hold: its length byte says up to 255.
constexpr size_t kTextMax = 255;
// Both lines of an item at their longest: every text and every quantity.
constexpr size_t kItemLinesMax =
    (kTextMax + 1 + kTextMax + 6 * (kGapMax + stock::kQtyTextMax) + 3 + kTextMax + 3) +
    (kTextMax + kAdjustmentLabel.size() + stock::kQtyTextMax + 1 + kTextMax + 2);
static_assert(kItemLinesMax <= platform::kPrinterLineMax);

// The lines are written through a cursor into room made once for their
// longest form, a field at a time. The counted texts are copied from the
// record in fixed-size pieces, which the compiler makes a few moves, rather
// than to the byte: the record holds a field's whole capacity after the
// text's start whatever its length byte says, and the room counts the
// longest text for each field, more than any piece reaches past the cursor.
static_assert(kCodeWidth == layout::kCodeCapacity && 2 * kCodeWidth <= kTextMax);
static_assert(kDescriptionWidth == layout::kDescriptionCapacity && 2 * kDescriptionWidth <= kTextMax);
// A unit is read in this many bytes; the rest of the record follows it.
constexpr size_t kUnitPiece = 8;
static_assert(layout::kUnitOffset + 1 + kUnitPiece <= layout::kRecordLength && kUnitPiece <= kTextMax);

char* Put(char* at, std::string_view bytes) {
  std::memcpy(at, bytes.data(), bytes.size());
  return at + bytes.size();
}

// A text whose Piece bytes from its start may be read, as it is.
template <size_t Piece>
char* PutText(char* at, std::string_view text) {
  if (text.size() > Piece) return Put(at, text);
  std::memcpy(at, text.data(), Piece);
  return at + text.size();
}

// A text whose Width bytes from its start may be read, left-aligned in
// Width columns (a longer one whole).
template <size_t Width>
char* PutLeft(char* at, std::string_view text) {
  if (text.size() > Width) return Put(at, text);
  std::memcpy(at, text.data(), Width);
  std::memset(at + text.size(), ' ', Width);
  return at + Width;
}

char* PutQuantity(char* at, double value) { return at + stock::FormatQtyTo(value, kQuantityWidth, at); }

// Inlined, so that each block's zero mark is a copy of a size the compiler
// knows.
[[gnu::always_inline]] inline char* PutBlock(char* at, const QuantityBlock& block, double value) {
  // The record's zero (exponent 0, the sign clear) decodes to +0 and to
  // nothing else, the one double whose bits are all zero; an on-hand sum is
  // +0 exactly where every part is a zero. A negative zero prints as -0.00.
  if (std::bit_cast<uint64_t>(value) == 0) return Put(at, block.ZeroMark);
  std::memset(at, ' ', static_cast<size_t>(block.Gap));
  return PutQuantity(at + block.Gap, value);
}

}  // namespace

bool HasAdjustMovement(const stock::StockRecord& item) {
  // An element is four bytes, its length and three characters, so "Tko" and
  // "Tki" are each one word to compare with, length included; and the
  // thirty words are compared four at a time, without a branch each, the
  // last four words overlapping the four before them.
  constexpr uint8_t kTko[4] = {3, 'T', 'k', 'o'};
  constexpr uint8_t kTki[4] = {3, 'T', 'k', 'i'};
  static_assert(layout::kMovementCodeCapacity == 3);
  uint32_t tko, tki;
  std::memcpy(&tko, kTko, 4);
  std::memcpy(&tki, kTki, 4);
  using Words = uint32_t __attribute__((vector_size(16)));
  constexpr int kPerVector = sizeof(Words) / 4;
  constexpr int kCount = stock::kMovementCodeCount;
  const uint8_t* const codes = item.Bytes + layout::MovementCodeOffset(1);
  Words hits{};
#pragma GCC unroll 8
  for (int first = 0; first < kCount; first += kPerVector) {
    Words words;
    std::memcpy(&words, codes + 4 * std::min(first, kCount - kPerVector), sizeof words);
    hits |= (words == tko) | (words == tki);
  }
  uint64_t halves[2];
  std::memcpy(halves, &hits, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

void PrintItemLines() {
  const stock::StockRecord& item = stock::CurrentStock;
  const QuantityColumns& quantities = ItemQuantities;
  platform::PrinterLine line(kItemLinesMax);
  char* const start = line.Room(kItemLinesMax);
  char* at = start;

  at = PutLeft<kCodeWidth>(at, item.Code());
  *at++ = ' ';
  at = PutLeft<kDescriptionWidth>(at, item.Description());
  at = PutBlock(at, kBegin, quantities.Begin);
  at = PutBlock(at, kNetRecvd, quantities.NetRecvd);
  at = PutBlock(at, kNetDist, quantities.NetDist);
  at = PutBlock(at, kRetDist, quantities.RetDist);
  at = PutBlock(at, kRetRecv, quantities.RetRecv);
  at = PutBlock(at, kOnHand, quantities.OnHand);
  at = Put(at, "   ");
  at = PutText<kUnitPiece>(at, item.Unit());
  at = Put(at, "\r\r\n");

  if (HasAdjustMovement(item)) {
    const double adjustment = item.NetAdjustQty();
    at = PutText<layout::kCodeCapacity>(at, item.Code());
    at = Put(at, kAdjustmentLabel);
    at = PutQuantity(at, adjustment);
    *at++ = ' ';
    at = PutText<kUnitPiece>(at, item.Unit());
    at = Put(at, "\r\n");
    TotalAdjustQty += adjustment;
  }
  line.Advance(static_cast<size_t>(at - start));
}

}  // namespace physical
