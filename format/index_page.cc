/*
 * Checks a page record's counts and lays out new pages, where SetItem leaves the item count to the
 * caller.
 */
#include "format/index_page.h"

#include <cstring>

namespace format {

PageCheck CheckPageRecord(const PageRecord& page, int keyLength) {
  // Comes first because the loop would otherwise read slots beyond the record's 56.
  if (page.ItemCount() > PageItemCapacity) return {PageFault::kItemCountTooLarge, 0};
  for (int i = 1; i <= page.ItemCount(); ++i) {
    if (page.KeyLengthByte(i) > keyLength) return {PageFault::kKeyLengthTooLarge, i};
  }
  return {};
}

PageImage::PageImage(int keyLength)
    : keyLength_(keyLength), recordLength_(IndexRecordLength(keyLength)) {}

void PageImage::Clear() { std::memset(bytes_.data(), 0, recordLength_); }

void PageImage::SetItem(int i, int32_t recordNumber, int32_t childPage, std::string_view key) {
  uint8_t* slot = bytes_.data() + ItemOffset(i, keyLength_);
  PutInt32(slot, recordNumber);
  PutInt32(slot + 4, childPage);
  const size_t length = key.size() < static_cast<size_t>(keyLength_) ? key.size() : static_cast<size_t>(keyLength_);
  slot[8] = static_cast<uint8_t>(length);
  std::memcpy(slot + 9, key.data(), length);
  // Zeros the tail, so a reused slot keeps nothing of a longer key: with k 5, "AB" clears three
  // bytes.
  std::memset(slot + 9 + length, 0, static_cast<size_t>(keyLength_) - length);
}

}  // namespace format
