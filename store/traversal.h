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

// Puts the cursor before the first entry, forgetting what was named ahead.
// Reads nothing; StoreOk unchanged.
void ResetKeyCursor(KeyIndex& index);

// Moves to the next entry. When there is one: StoreOk true, recordNumber and
// key receive its record number and key (the key cut to the capacity of the
// caller's variable). At the end, or on an empty index: StoreOk false, both
// outputs unchanged, and the cursor reset, so the next call starts again.
template <int N>
void NextKeyEntry(KeyIndex& index, int32_t& recordNumber, CountedString<N>& key);

// The record of the entry `distance` entries after the one the cursor is
// at, named ahead so that the caller can have it brought near before the
// walk gets there: the walk reads records in an order that jumps about the
// data file, and a report that asks for each a few items early finds it at
// hand instead of waiting for memory once an item. Told from the pages at
// hand: the cursor's leaf; past its end, the entry after it on the page
// above and the leaf below that entry, read from the index file's mapping
// once a leaf (kept in index.Ahead). 0 where those do not tell it: inner
// entries other than the one after a leaf, the climb past a finished page,
// the next leaf of an index file with no mapping, the end.
// 1 <= distance <= kMaxRecordDistance.
// Reads no page through the cache or the machine and changes nothing the
// walk uses: a hint, which a damaged page may make wrong.
constexpr int kMaxRecordDistance = PageItemCapacity;
int32_t RecordAhead(KeyIndex& index, int distance);

namespace internal {
// The step itself; the key goes to text (capacity bytes) and *length.
void NextKeyEntry(KeyIndex& index, int32_t& recordNumber, uint8_t* length, char* text, int capacity);
}  // namespace internal

template <int N>
void NextKeyEntry(KeyIndex& index, int32_t& recordNumber, CountedString<N>& key) {
  internal::NextKeyEntry(index, recordNumber, &key.Length, key.Text, N);
}

}  // namespace store
