// Index files: a B-tree of pages over the records of one data file.
//
// An index file is a record file whose records 1, 2, ... are pages. With key
// length k (0..30, not stored in the file) a page record is L = 56k + 509
// bytes, so the header's record length ties a file to its key length:
//
//   offset                 width  field
//   0                      1      ItemCount   items in use, 0..56
//   1                      4      FirstChild  page of the keys before item 1; 0 = none
//   5  + (i-1)(k+9)        4      item i: RecordNumber  data record it names
//   9  + (i-1)(k+9)        4      item i: ChildPage     page of the keys after item i
//   13 + (i-1)(k+9)        1+k    item i: Key           length byte and k characters
//
// All 56 slots are present whatever ItemCount says. Items of inner pages are
// entries like those of leaves. The header's RootPage is the root; 0 means
// the index is empty. This system never changes a page: the only writes to an
// index file are its header record at create and at close.
#pragma once

#include <cstdint>
#include <string_view>

#include "format/index_page.h"
#include "store/record_file.h"

namespace store {

constexpr int MaxKeyLength = format::MaxKeyLength;
constexpr int PageItemCapacity = format::PageItemCapacity;
constexpr int PageCacheSize = 29;
constexpr int MaxTreeDepth = format::MaxTreeDepth;
constexpr int32_t kMaxPageNumber = format::kMaxPageNumber;

using format::IndexRecordLength;

struct CursorStep {
  int32_t PageNumber;
  int32_t ItemIndex;  // 0 = before item 1
};

// What the walk named ahead past the leaf the cursor is in (traversal.h
// RecordAhead): the entry after the leaf on the page above, then the
// records of the leaf below that entry, as the file's mapping held them
// when the cursor first asked from Leaf. Leaf 0: nothing read.
struct LeafAhead {
  int32_t Leaf;
  int32_t EntryPage;  // where the entry after the leaf is: page and item
  int32_t EntryItem;
  int32_t Count;      // records in Records
  int32_t Records[PageItemCapacity + 1];
};

// The handle of an open index. It must stay at one place in memory from open
// to close: the page cache knows its pages by the handle's address.
struct KeyIndex : RecordFile {
  bool DuplicatesFlag;  // kept, not consulted
  uint8_t KeyLength;
  int32_t TreeRoot;     // 0 = empty index
  int32_t CursorDepth;  // valid steps in CursorPath; 0 = before the first key
  CursorStep CursorPath[MaxTreeDepth];
  LeafAhead Ahead;
};

// Creates a new, empty index file (header record only). Only a file that does
// not exist is created; a failure to create it is fatal with the platform's
// error number, and a key length above 30 is fatal with 1002.
void CreateKeyIndex(KeyIndex& index, std::string_view name, uint8_t keyLength, bool duplicates);

// Opens an existing index file. StoreOk false (no report, nothing created)
// when the platform cannot open it. Fatal: key length above 30 (1002), a
// header record that cannot be read whole (100), a page length that does not
// belong to the key length (1004).
void OpenKeyIndex(KeyIndex& index, std::string_view name, uint8_t keyLength, bool duplicates);

// Gives the index's pages back to the cache and closes the file, rewriting
// its header record with RootPage = TreeRoot.
void CloseKeyIndex(KeyIndex& index);

}  // namespace store
