// The walk of an index in key order, one entry per call.
//
// Every KeyIndex carries its own cursor (CursorDepth and CursorPath: up to
// three steps from the root down, each a page number and an item position),
// so several indexes can be walked in alternation. The key order is the
// in-order sequence of the tree: FirstChild's subtree, item 1, item 1's
// ChildPage subtree, item 2, ... The walk never compares keys.
//
// Pages come one at a time through the page cache and are fetched again by
// number whenever a step needs them. A tree deeper than three levels (which
// includes any cycle of child references) ends the program with 1007.
#pragma once

#include <cstdint>

#include "store/counted_string.h"
#include "store/key_index.h"

namespace store {

// Puts the cursor before the first entry. Reads nothing; StoreOk unchanged.
void ResetKeyCursor(KeyIndex& index);

// Moves to the next entry. When there is one: StoreOk true, recordNumber and
// key receive its record number and key (the key cut to the capacity of the
// caller's variable). At the end, or on an empty index: StoreOk false, both
// outputs unchanged, and the cursor reset, so the next call starts again.
template <int N>
void NextKeyEntry(KeyIndex& index, int32_t& recordNumber, CountedString<N>& key);

// The records the walk returns soon, named ahead so that the caller can
// have them brought near together (a report then waits for memory once in
// a while rather than once an item). At the first entry of a leaf: the
// records of the leaf's other entries, in walk order. At the entry in the
// leaf's middle: the record of the entry after the leaf on the page above
// and, where that entry's subtree starts with a leaf, the records of that
// leaf's entries as the index file holds them, read from the file's
// mapping (none where it has no mapping). Up to max of them into records,
// and how many; 0 at every other entry. Reads no page through the cache or
// the machine and changes nothing: a hint, which a damaged page may make
// wrong, never used by the walk.
constexpr int kRecordsAheadMax = PageItemCapacity + 1;
int RecordsAhead(const KeyIndex& index, int32_t* records, int max);

namespace internal {
// The step itself; the key goes to text (capacity bytes) and *length.
void NextKeyEntry(KeyIndex& index, int32_t& recordNumber, uint8_t* length, char* text, int capacity);
}  // namespace internal

template <int N>
void NextKeyEntry(KeyIndex& index, int32_t& recordNumber, CountedString<N>& key) {
  internal::NextKeyEntry(index, recordNumber, &key.Length, key.Text, N);
}

}  // namespace store
