// Index files: a B-tree of pages over the records of one data file.
//
// An index file is a record file (header_record.h) whose records 1, 2, ...
// are pages; a page's number is its record number and 0 stands for no page.
// With key length k (0..30, not stored in the file) a page record is
// L = 5 + 56(k + 9) = 56k + 509 bytes, so the header's record length ties a
// file to its key length:
//
//   offset             width  field
//   0                  1      ItemCount   items in use, 0..56
//   1                  4      FirstChild  page of the keys before item 1; 0 = none
//   5  + (i-1)(k+9)    4      item i: RecordNumber  data record it names
//   9  + (i-1)(k+9)    4      item i: ChildPage     page of the keys after item i
//   13 + (i-1)(k+9)    1+k    item i: Key           length byte and k characters
//
// All 56 slots are present whatever ItemCount says. The tree's key order is
// its in-order sequence (FirstChild's subtree, item 1, item 1's child's
// subtree, item 2, ...) from the header's RootPage; items of inner pages are
// entries like those of leaves. Keys are ordered byte by byte as unsigned
// values, a key before any longer key it begins. A maintaining program
// splits a full page into halves of 28, so every page but the root holds
// 28..56 items and all leaves lie at one depth.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "format/little_endian.h"

namespace format {

inline constexpr int MaxKeyLength = 30;
inline constexpr int PageItemCapacity = 56;
inline constexpr int kMinPageItems = 28;  // every page but the root, in a grown tree
inline constexpr int MaxTreeDepth = 3;   // the reports' cursor follows three levels
inline constexpr int32_t kMaxPageNumber = 32767;  // page numbers travel as 16-bit values

constexpr uint16_t IndexRecordLength(int keyLength) {
  return static_cast<uint16_t>((keyLength + 9) * PageItemCapacity + 5);
}
inline constexpr uint16_t kMaxIndexRecordLength = IndexRecordLength(MaxKeyLength);
static_assert(kMaxIndexRecordLength == 2189);

// Where item i (1..56) of a page of key length k starts.
constexpr size_t ItemOffset(int i, int keyLength) {
  return 5 + static_cast<size_t>(i - 1) * static_cast<size_t>(keyLength + 9);
}

// The key length whose pages are `recordLength` bytes, or -1 when none is.
constexpr int KeyLengthOfRecord(uint32_t recordLength) {
  if (recordLength < IndexRecordLength(0) || (recordLength - IndexRecordLength(0)) % PageItemCapacity != 0) return -1;
  const int k = static_cast<int>((recordLength - IndexRecordLength(0)) / PageItemCapacity);
  return k <= MaxKeyLength ? k : -1;
}

// Key order: unsigned bytes, a proper prefix first. std::char_traits<char>
// compares as unsigned char, which is exactly that.
inline bool KeyBefore(std::string_view a, std::string_view b) { return a.compare(b) < 0; }

// A page record of key length k, read in place. Item numbers are 1..56.
class PageRecord {
 public:
  PageRecord(const uint8_t* bytes, int keyLength) : bytes_(bytes), keyLength_(keyLength) {}

  uint8_t ItemCount() const { return bytes_[0]; }
  int32_t FirstChild() const { return GetInt32(bytes_ + 1); }
  int32_t RecordNumber(int i) const { return GetInt32(Slot(i)); }
  int32_t ChildPage(int i) const { return GetInt32(Slot(i) + 4); }
  uint8_t KeyLengthByte(int i) const { return Slot(i)[8]; }
  // The key's characters, at most k of them even when the length byte says more.
  std::string_view Key(int i) const {
    const int length = KeyLengthByte(i) < keyLength_ ? KeyLengthByte(i) : keyLength_;
    return {reinterpret_cast<const char*>(Slot(i) + 9), static_cast<size_t>(length)};
  }
  const uint8_t* KeyBytes(int i) const { return Slot(i) + 9; }

 private:
  const uint8_t* Slot(int i) const { return bytes_ + ItemOffset(i, keyLength_); }

  const uint8_t* bytes_;
  int keyLength_;
};

// What is wrong with a page record by itself; the checks the reports make
// when they read a page, in the order they make them.
enum class PageFault {
  kNone,
  kItemCountTooLarge,  // ItemCount above 56
  kKeyLengthTooLarge,  // a used item's key length byte above k
};

struct PageCheck {
  PageFault Fault = PageFault::kNone;
  int Item = 0;  // the first item at fault, for kKeyLengthTooLarge
};

PageCheck CheckPageRecord(const PageRecord& page, int keyLength);

// One page laid out as its record, in a fixed buffer, so that writing
// thousands of pages allocates nothing per page.
class PageImage {
 public:
  // keyLength must be 0..30.
  explicit PageImage(int keyLength);

  int KeyLength() const { return keyLength_; }
  void Clear();  // no items, no children, every byte zero
  void SetItemCount(uint8_t count) { bytes_[0] = count; }
  void SetFirstChild(int32_t page) { PutInt32(bytes_.data() + 1, page); }
  // Fills slot i (1..56); the key is cut to k characters, its length byte
  // is the number kept.
  void SetItem(int i, int32_t recordNumber, int32_t childPage, std::string_view key);

  std::span<const uint8_t> Bytes() const { return {bytes_.data(), recordLength_}; }

 private:
  int keyLength_;
  size_t recordLength_;
  std::array<uint8_t, kMaxIndexRecordLength> bytes_{};
};

}  // namespace format
