// Store error codes: the values of StoreIoCode.
//
// 0 is success. Any other value below 100 (or otherwise not listed here) is
// the operating system's error number for the step that failed.
#pragma once

#include <cstdint>

namespace store {

enum StoreCode : uint16_t {
  kStoreSuccess = 0,
  kReadShort = 100,              // fewer than L bytes read: record beyond the end, or a failed read
  kWriteShort = 101,             // fewer than L bytes written: disk full, or a failed write
  kRecordTooLong = 1000,         // data record length above 1246
  kRecordTooShort = 1001,        // data record length below 14
  kKeyTooLong = 1002,            // key length above 30
  kRecordLengthMismatch = 1003,  // header's record length differs from the caller's
  kPageLengthMismatch = 1004,    // index header's page length does not belong to the key length
  kOutOfMemory = 1005,           // not enough memory for the store's buffers
  // A damaged index. The record number reported is the page involved.
  kPageItemCountTooLarge = 1006,  // a page claims more than 56 items
  kTreeTooDeep = 1007,            // the tree has more than 3 levels (or its references form a cycle)
  kPageNumberOutOfRange = 1008,   // a page reference outside 1..32767
  kPageBeyondEnd = 1009,          // a page reference past the end of the index file
  kKeyLengthTooLarge = 1010,      // an item's key length byte above the index's key length
  // The name of a file to open matches two or more files of the directory
  // in other case, and none exactly: which one is meant cannot be told.
  kNameClash = 1011,
};

}  // namespace store
