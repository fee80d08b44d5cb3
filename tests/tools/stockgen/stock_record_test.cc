/*
 * Encodes stock items and compares the whole record with bytes laid out by hand, so a field at a
 * wrong offset and a stray byte elsewhere both show. Text is stored as a length byte followed by
 * its characters, quantities as six-byte Real48 numbers. An empty item and texts too long for
 * their fields cover the two ends.
 */
#include "tools/stockgen/item_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace stockgen {
namespace {

using Bytes = std::vector<uint8_t>;

void Put(Bytes& record, size_t offset, std::initializer_list<uint8_t> bytes) {
  std::copy(bytes.begin(), bytes.end(), record.begin() + static_cast<std::ptrdiff_t>(offset));
}

// For "ROLL" at offset 52, byte 52 becomes 4 and the characters take 53 to 56. The rest of the
// field keeps the zeros the record was made with.
void PutText(Bytes& record, size_t offset, const std::string& text) {
  record[offset] = static_cast<uint8_t>(text.size());
  std::copy(text.begin(), text.end(), record.begin() + static_cast<std::ptrdiff_t>(offset) + 1);
}

// Every field at the offset of the record format, written out here by hand
// with Real48 bytes worked out by hand; all other bytes must stay zero.
TEST(StockRecordTest, PutsEveryFieldAtItsOffsetAndNothingElse) {
  StockItem item;
  item.Code = "PLB-10234";                              // fills its 9 characters
  item.Description = "PAINT ENAMEL OXFORD BLUE 20L X";  // fills its 30
  item.Type = "PLUMBING";                               // fills its 8
  item.Unit = "ROLL";
  item.BeginQty = 100'00;     // 100.0 = 87 00 00 00 00 48
  item.NetRecvdQty = 12'50;   // 12.5  = 84 00 00 00 00 48
  item.NetDistQty = 1'00;     // 1.0   = 81 00 00 00 00 00
  item.RetDistQty = -1'00;    // -1.0  = 81 00 00 00 00 80
  item.RetRecvQty = 50;       // 0.5   = 80 00 00 00 00 00
  // Quantities are whole hundredths, so this is -475. As Real48, 4.75 = 1.1875 * 4 gives the
  // exponent byte 129 + 2 = 0x83; the fraction .1875 gives 0x18 in the last byte, and the sign bit
  // 0x80 makes it 0x98.
  item.NetAdjustQty = -4'75;  // -4.75 = 83 00 00 00 00 98
  item.OnHandParts[0] = 1'00;
  item.OnHandParts[9] = 12'50;
  item.Movements[0] = Movement::kReceived;
  item.Movements[14] = Movement::kTakeInSlip;
  item.Movements[29] = Movement::kTakeIn;

  Bytes expected(1246, 0);
  PutText(expected, 2, "PLB-10234");
  PutText(expected, 12, "PAINT ENAMEL OXFORD BLUE 20L X");
  PutText(expected, 43, "PLUMBING");
  PutText(expected, 52, "ROLL");
  PutText(expected, 690, "Rcv");                  // slot 1
  // Each slot takes four bytes, a length and three letters: 690 + 14 * 4 = 746. This text differs
  // from slot 30's only in the case of its first letter.
  PutText(expected, 746, "tki");                  // slot 15
  PutText(expected, 806, "Tki");                  // slot 30
  Put(expected, 978, {0x81, 0, 0, 0, 0, 0});      // on-hand part 1
  Put(expected, 1032, {0x84, 0, 0, 0, 0, 0x48});  // on-hand part 10
  Put(expected, 1062, {0x80, 0, 0, 0, 0, 0});     // RetRecvQty
  Put(expected, 1080, {0x84, 0, 0, 0, 0, 0x48});  // NetRecvdQty
  Put(expected, 1092, {0x81, 0, 0, 0, 0, 0});     // NetDistQty
  Put(expected, 1110, {0x81, 0, 0, 0, 0, 0x80});  // RetDistQty
  Put(expected, 1122, {0x83, 0, 0, 0, 0, 0x98});  // NetAdjustQty
  Put(expected, 1134, {0x87, 0, 0, 0, 0, 0x48});  // BeginQty

  StockRecordBytes record;
  ASSERT_TRUE(EncodeStockRecord(item, &record).IsOk());
  EXPECT_EQ(Bytes(record.begin(), record.end()), expected);
}

TEST(StockRecordTest, AnEmptyItemIsAllZeroBytes) {
  StockRecordBytes record;
  // Filled with another value first, so the test passes only if the encoder clears the record
  // itself.
  record.fill(0xAA);
  ASSERT_TRUE(EncodeStockRecord(StockItem{}, &record).IsOk());
  EXPECT_TRUE(std::all_of(record.begin(), record.end(), [](uint8_t b) { return b == 0; }));
}

TEST(StockRecordTest, RefusesTextLongerThanItsField) {
  for (auto field :
       {&StockItem::Code, &StockItem::Description, &StockItem::Type, &StockItem::Unit}) {
    StockItem item;
    // The longest of the four fields holds 30 characters, so 31 are too many for each of them.
    item.*field = std::string(31, 'X');
    StockRecordBytes record;
    const base::Status encoded = EncodeStockRecord(item, &record);
    EXPECT_EQ(encoded.KindOf(), base::Status::Kind::kInvalid);
    // rfind from position 0 matches only at the start; the field's length, which differs from
    // field to field, is left out of the comparison.
    EXPECT_EQ(encoded.Detail().rfind("\"" + std::string(31, 'X') + "\" is longer than its field's ", 0), 0u)
        << encoded.Detail();
  }
}

}  // namespace
}  // namespace stockgen
