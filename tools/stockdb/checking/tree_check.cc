/*
 * Checks an index's pages one by one as they are written, keeping no page: the stack of finished
 * subtrees in open_ is enough to tell where each item stands in key order. The constructor tests
 * the expected entries first. WritePage then takes the pages in number order and either pushes a
 * leaf or folds finished subtrees into their parent, while Item holds each item to the entry at
 * its place. Finish comes last and asks that a single tree be left. A page that breaks the
 * structure sets broken_, and from then on pages and Finish are passed over.
 */
#include "tools/stockdb/checking/tree_check.h"

#include <string>
#include <utility>

#include "format/index_page.h"
#include "tools/stockdb/database/database.h"
#include "tools/stockdb/database/text.h"

namespace stockdb {

// The entries are a span and the findings a reference, so both must outlive the check. named_ has
// one slot more than there are records, which lets a record number index it directly.
TreeCheck::TreeCheck(IndexId index, std::span<const format::TreeEntry> entries, int64_t records,
                     std::function<bool(int64_t)> inUse, int64_t recordsInUse, Findings& findings)
    : file_(FileOf(index)), keyLength_(SpecOf(FileOf(index)).KeyLength), entries_(entries), records_(records),
      inUse_(std::move(inUse)), recordsInUse_(recordsInUse), findings_(findings),
      named_(static_cast<size_t>(records < 0 ? 0 : records) + 1, false) {
  // The places are checked against these entries: they must be in key order
  // for the tree to be.
  for (size_t i = 1; i < entries_.size(); ++i) {
    const format::TreeEntry& a = entries_[i - 1];
    const format::TreeEntry& b = entries_[i];
    // Entries with the same key must go by rising record number: key A of record 5 followed by key
    // A of record 3 is out of order. The first such pair is reported and ends the test.
    if (format::KeyBefore(b.Key, a.Key) || (a.Key == b.Key && b.RecordNumber < a.RecordNumber)) {
      Error("key-order", 0, 0,
            "the entries given for the tree are out of order: key " + Quoted(b.Key) + " of record " +
                std::to_string(b.RecordNumber) + " comes after " + Quoted(a.Key) + " of record " +
                std::to_string(a.RecordNumber));
      break;
    }
  }
}

void TreeCheck::Error(std::string_view kind, int32_t page, int item, std::string message) {
  findings_.Error(file_, kind, page == 0 ? Where::kFile : Where::kPage, page, item, std::move(message));
}

bool TreeCheck::WritePage(int32_t pageNumber, std::span<const uint8_t> record) {
  if (broken_) return true;
  // Pages must come as 1, 2, 3 and so on, each of the length that goes with the key length. The
  // counter goes up inside the test, so pages_ is already the number expected when the message is
  // put together.
  if (pageNumber != ++pages_ || record.size() != format::IndexRecordLength(keyLength_)) {
    Error("page-reference", pageNumber, 0,
          "written as page " + std::to_string(pageNumber) + " of " + std::to_string(record.size()) +
              " bytes where page " + std::to_string(pages_) + " of " +
              std::to_string(format::IndexRecordLength(keyLength_)) + " comes next");
    broken_ = true;
    return true;
  }
  const format::PageRecord page(record.data(), keyLength_);
  const int count = page.ItemCount();
  if (count > format::PageItemCapacity) {
    Error("item-count", pageNumber, 0,
          std::to_string(count) + " items, more than the " + std::to_string(format::PageItemCapacity) +
              " a page holds");
    broken_ = true;
    return true;
  }
  int withChild = page.FirstChild() != 0 ? 1 : 0;
  for (int i = 1; i <= count; ++i) withChild += page.ChildPage(i) != 0 ? 1 : 0;
  if (withChild == 0) {
    // A leaf: what comes before it in key order is every subtree still
    // open and, between each two and after the last, one item of a page
    // still to come.
    const int64_t first = openEntries_ + static_cast<int64_t>(open_.size());
    for (int i = 1; i <= count; ++i) {
      Item(pageNumber, i, page.Key(i), page.KeyLengthByte(i), page.RecordNumber(i), first + i - 1);
    }
    open_.push_back({pageNumber, 1, count, first, count});
    openEntries_ += count;
    return true;
  }
  if (withChild != count + 1) {
    Error("missing-child", pageNumber, 0,
          std::to_string(withChild) + " of its " + std::to_string(count + 1) +
              " child references name a page and the rest none: leaves must lie at one depth");
    broken_ = true;
    return true;
  }
  // Its children are the last count + 1 subtrees finished, in order.
  const size_t taken = static_cast<size_t>(count) + 1;
  // Without this test the subtraction for `base` would wrap around, size_t having no negative
  // values.
  if (open_.size() < taken) {
    Error("page-reference", pageNumber, 0,
          "names " + std::to_string(taken) + " children where only " + std::to_string(open_.size()) +
              " finished pages wait for a parent");
    broken_ = true;
    return true;
  }
  const size_t base = open_.size() - taken;
  // Child 0 is FirstChild and child c the one behind item c. Heights are held against the leftmost
  // child's, so equal heights at each join put all the leaves at one depth.
  for (size_t c = 0; c < taken; ++c) {
    const Subtree& child = open_[base + c];
    const int32_t named = c == 0 ? page.FirstChild() : page.ChildPage(static_cast<int>(c));
    if (named != child.Page) {
      Error("page-reference", pageNumber, static_cast<int>(c),
            "child page " + std::to_string(named) + " is not page " + std::to_string(child.Page) +
                ", the subtree finished for that place");
      broken_ = true;
      return true;
    }
    if (child.Height != open_[base].Height) {
      Error("leaf-depth", pageNumber, static_cast<int>(c),
            "its children's subtrees are " + std::to_string(open_[base].Height) + " and " +
                std::to_string(child.Height) + " levels deep: leaves must lie at one depth");
      broken_ = true;
      return true;
    }
    // Judged here and not when the page was written: only a page taken by a parent is known not to
    // be the root, which may hold fewer.
    if (child.Items < format::kMinPageItems) {
      findings_.Warning(file_, "underfull", Where::kPage, child.Page, 0,
                        std::to_string(child.Items) + " items: a page other than the root holds " +
                            std::to_string(format::kMinPageItems) + " to " +
                            std::to_string(format::PageItemCapacity));
    }
  }
  int64_t entries = count;
  // Item i stands right behind the subtree before it. With a leaf of 30 beginning at place 0 and
  // one of 28 at 31, the item between them has place 0 + 30 = 30. The last subtree has no item
  // behind it, so its entries are added after the loop.
  for (int i = 1; i <= count; ++i) {
    const Subtree& before = open_[base + static_cast<size_t>(i) - 1];
    Item(pageNumber, i, page.Key(i), page.KeyLengthByte(i), page.RecordNumber(i), before.First + before.Entries);
    entries += before.Entries;
  }
  entries += open_.back().Entries;
  const Subtree joined{pageNumber, open_[base].Height + 1, count, open_[base].First, entries};
  if (joined.Height > format::MaxTreeDepth && !reportedDepth_) {
    reportedDepth_ = true;
    Error("too-deep", pageNumber, 0,
          "lies " + std::to_string(joined.Height) + " levels above its leaves: the reports follow at most " +
              std::to_string(format::MaxTreeDepth) + " levels");
  }
  // The children's entries go out of the sum before the joined subtree brings them back along with
  // the page's own items, which keeps openEntries_ the total over open_. For the two leaves above
  // it falls from 58 to 0 and rises to 59. `joined` has to be built before the resize drops the
  // children.
  for (size_t c = base; c < open_.size(); ++c) openEntries_ -= open_[c].Entries;
  open_.resize(base);
  open_.push_back(joined);
  openEntries_ += entries;
  return true;
}

void TreeCheck::Item(int32_t page, int item, std::string_view key, int keyLengthByte, int32_t record,
                     int64_t place) {
  ++items_;
  if (keyLengthByte > keyLength_) {
    Error("key-length", page, item,
          "key length byte " + std::to_string(keyLengthByte) + " is above the key length " +
              std::to_string(keyLength_));
  }
  // An item past the last entry has nothing to be compared with, but it has been counted for
  // Finish.
  if (place < 0 || place >= static_cast<int64_t>(entries_.size())) {
    Error("entry-count", page, item, "stands in key order past the " + std::to_string(entries_.size()) + " entries");
    return;
  }
  const format::TreeEntry& wanted = entries_[static_cast<size_t>(place)];
  if (key != wanted.Key || record != wanted.RecordNumber) {
    Error("key-mismatch", page, item,
          "key " + Quoted(key) + " names record " + std::to_string(record) + " where the records give key " +
              Quoted(wanted.Key) + " of record " + std::to_string(wanted.RecordNumber));
  }
  // The return keeps a number out of range from reaching inUse_ and the index into named_.
  if (record < 1 || record > records_) {
    Error("record-range", page, item,
          "names record " + std::to_string(record) + ", which the data file does not have (records 1.." +
              std::to_string(records_) + ")");
    return;
  }
  if (!inUse_(record)) {
    Error("free-record-named", page, item,
          "names record " + std::to_string(record) + ", which is on the data file's free chain");
  }
  if (named_[static_cast<size_t>(record)]) {
    Error("named-twice", page, item, "names record " + std::to_string(record) + " a second time");
  } else {
    named_[static_cast<size_t>(record)] = true;
  }
}

void TreeCheck::Finish(int32_t root) {
  if (broken_) return;
  const auto entries = static_cast<int64_t>(entries_.size());
  // An empty index has no pages and root 0. Any other must have come down to one subtree that is
  // topped by the last page written, begins at place 0 and covers all the entries.
  const bool whole = entries == 0 ? pages_ == 0 && root == 0
                                  : open_.size() == 1 && open_[0].Page == root && root == pages_ &&
                                        open_[0].First == 0 && open_[0].Entries == entries;
  if (!whole) {
    Error("page-reference", 0, 0,
          "the header's root page " + std::to_string(root) + " is not the one tree of the " +
              std::to_string(pages_) + " pages written");
    return;
  }
  // Comparing counts is enough to find records left out: where no record is named twice and each
  // one named is in use, equal counts mean that all are named.
  if (items_ != recordsInUse_) {
    Error("entry-count", 0, 0,
          "holds " + std::to_string(items_) + " entries, but the data file has " + std::to_string(recordsInUse_) +
              " records in use");
  }
}

}  // namespace stockdb
