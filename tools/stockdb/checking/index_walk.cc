/*
 * Walks an index's tree depth first, with a stack of its own instead of recursion, and hands the
 * visitor each item between the subtree before it and the one after it, which is key order.
 * WalkIndex sizes the result and starts a Walker at the header's root. Run steps the frame on top
 * of the stack, while Enter vets a page before pushing it, so items are read only from pages whose
 * count is in range. The Reached marks in the result keep a damaged tree from being walked twice
 * or forever.
 */
#include "tools/stockdb/checking/index_walk.h"

#include <cstring>
#include <string>

#include "format/index_page.h"
#include "tools/stockdb/database/text.h"

namespace stockdb {
namespace {

struct Frame {
  int32_t Page;
  int Next;  // 0: FirstChild not yet followed; i: item i comes next
  int Count;
  int Depth;
};

class Walker {
 public:
  Walker(const StockFile& file, WalkVisitor& visitor, Findings& findings, WalkResult& result)
      : file_(file), keyLength_(file.Spec->KeyLength), visitor_(visitor),
        findings_(findings), result_(result) {}

  void Run(int32_t root) {
    if (!Enter(root, 0, 0, 1)) return;
    while (!stack_.empty()) {
      Frame& top = stack_.back();
      const format::PageRecord page(file_.Record(top.Page), keyLength_);
      if (top.Next == 0) {
        // Next moves on before Enter is called, because Enter may push onto stack_ and so leave
        // `top` dangling. Nothing may use `top` after that call.
        top.Next = 1;
        if (const int32_t child = page.FirstChild(); child != 0) Enter(child, top.Page, 0, top.Depth + 1);
        continue;
      }
      // All items are done. The page leaves the path but keeps its Reached mark, so a later
      // reference to it is reported as a second arrival and not as a cycle.
      if (top.Next > top.Count) {
        onPath_[static_cast<size_t>(top.Page)] = false;
        stack_.pop_back();
        continue;
      }
      // An item goes out before its child is entered, since that subtree holds the keys after it.
      // A page of 2 items gives FirstChild, item 1, child 1, item 2, child 2. A child that Enter
      // turns down is skipped and the walk goes on with the next item.
      const int i = top.Next++;
      Emit(top.Page, i, page);
      if (const int32_t child = page.ChildPage(i); child != 0) Enter(child, top.Page, i, top.Depth + 1);
    }
  }

 private:
  void Error(std::string_view kind, int32_t page, int item, std::string message) {
    findings_.Error(file_.Spec->Id, kind, page == 0 ? Where::kHeader : Where::kPage, page, item, std::move(message));
  }

  // Follows a reference from `from` (0: the header's root) item `item`.
  bool Enter(int32_t target, int32_t from, int item, int depth) {
    const std::string what = from == 0 ? "root page " + std::to_string(target)
                                       : "child page " + std::to_string(target);
    if (target < 1 || target > format::kMaxPageNumber) {
      Error("page-reference", from, item, what + " lies outside 1.." + std::to_string(format::kMaxPageNumber));
      return false;
    }
    if (target >= file_.RecordCount) {
      Error("page-past-end", from, item,
            what + " lies past the end of the file, which has pages 1.." + std::to_string(file_.RecordCount - 1));
      return false;
    }
    const auto t = static_cast<size_t>(target);
    if (result_.Reached[t]) {
      if (onPath_[t]) {
        Error("cycle", from, item, what + " is on the path from the root: the references form a cycle");
      } else {
        Error("page-reached-twice", from, item, what + " is reached a second time, from another page");
      }
      return false;
    }
    // The mark is set before the item count is judged, so a second reference to a page that cannot
    // be read is reported as well.
    result_.Reached[t] = true;
    ++result_.PagesReached;
    if (depth > result_.Depth) result_.Depth = depth;
    if (depth > format::MaxTreeDepth && !reportedDepth_) {
      reportedDepth_ = true;
      Error("too-deep", target, 0,
            "lies at level " + std::to_string(depth) + ": the reports follow at most 3 levels");
    }

    const format::PageRecord page(file_.Record(target), keyLength_);
    if (page.ItemCount() > format::PageItemCapacity) {
      Error("item-count", target, 0,
            std::to_string(page.ItemCount()) + " items, more than the " + std::to_string(format::PageItemCapacity) +
                " a page holds; its items and children are not read");
      return false;
    }
    const int count = page.ItemCount();
    ++pagesCounted_;
    result_.ItemsInPages += count;
    // FewestItems starts at 0, which no count could go below, so the first page counted has to set
    // it outright.
    if (pagesCounted_ == 1 || count < result_.FewestItems) result_.FewestItems = count;
    if (count > result_.MostItems) result_.MostItems = count;
    if (from != 0 && count < format::kMinPageItems) {
      findings_.Warning(file_.Spec->Id, "underfull", Where::kPage, target, 0,
                        std::to_string(count) + " items: a page other than the root holds " +
                            std::to_string(format::kMinPageItems) + " to " + std::to_string(format::PageItemCapacity));
    }
    CheckChildren(target, page, count, depth);
    onPath_[t] = true;
    stack_.push_back({target, 0, count, depth});
    return true;
  }

  void CheckChildren(int32_t number, const format::PageRecord& page, int count, int depth) {
    int withChild = page.FirstChild() != 0 ? 1 : 0;
    for (int i = 1; i <= count; ++i) withChild += page.ChildPage(i) != 0 ? 1 : 0;
    // A page of n items has n + 1 child references, FirstChild being the extra one: none set makes
    // a leaf, all set an inner page. With 30 items, 0 or 31 is right and 12 is an error, though
    // those 12 children are still walked.
    if (withChild != 0 && withChild != count + 1) {
      Error("missing-child", number, 0,
            std::to_string(withChild) + " of its " + std::to_string(count + 1) +
                " child references name a page and the rest none: leaves must lie at one depth");
    }
    if (withChild == 0) {
      // The first leaf met sets the level the others are held to; 0 means none yet, as the root is
      // level 1. One leaf at another level is reported, the rest are not.
      if (leafDepth_ == 0) {
        leafDepth_ = depth;
        leafPage_ = number;
      } else if (depth != leafDepth_ && !reportedLeaves_) {
        reportedLeaves_ = true;
        Error("leaf-depth", number, 0,
              "is a leaf at level " + std::to_string(depth) + ", but page " + std::to_string(leafPage_) +
                  " is a leaf at level " + std::to_string(leafDepth_) + ": leaves must lie at one depth");
      }
    }
  }

  void Emit(int32_t number, int i, const format::PageRecord& page) {
    if (page.KeyLengthByte(i) > keyLength_) {
      Error("key-length", number, i,
            "key length byte " + std::to_string(page.KeyLengthByte(i)) + " is above the key length " +
                std::to_string(keyLength_));
    }
    const std::string_view key = page.Key(i);
    // Equal keys pass. Every key becomes the next one's predecessor, even one out of order: in 10,
    // 90, 20, 30 the 20 is reported against 90, and 30 then passes against 20.
    if (hasPrevious_ && format::KeyBefore(key, std::string_view(previous_, previousLength_))) {
      Error("key-order", number, i,
            "key " + Quoted(key) + " sorts before " + Quoted(std::string_view(previous_, previousLength_)) +
                ", which comes ahead of it in the tree");
    }
    std::memcpy(previous_, key.data(), key.size());
    previousLength_ = key.size();
    hasPrevious_ = true;
    ++result_.Entries;
    visitor_.Entry({number, i, key, page.RecordNumber(i)});
  }

  const StockFile& file_;
  int keyLength_;
  WalkVisitor& visitor_;
  Findings& findings_;
  WalkResult& result_;
  std::vector<Frame> stack_;
  // Sized from file_, which has to stay declared above it, as members are initialised in the order
  // of their declaration.
  std::vector<bool> onPath_ = std::vector<bool>(static_cast<size_t>(file_.RecordCount), false);
  int64_t pagesCounted_ = 0;
  bool reportedDepth_ = false;
  bool reportedLeaves_ = false;
  int leafDepth_ = 0;
  int32_t leafPage_ = 0;
  char previous_[format::MaxKeyLength] = {};
  size_t previousLength_ = 0;
  bool hasPrevious_ = false;
};

}  // namespace

WalkResult WalkIndex(const Database& db, IndexId index, WalkVisitor& visitor, Findings& findings) {
  WalkResult result;
  const StockFile& file = db.Index(index);
  if (!file.Usable()) return result;
  result.Walked = true;
  result.Reached.assign(static_cast<size_t>(file.RecordCount), false);
  // An empty index has no root page; it counts as walked, with no entries.
  if (file.Header.RootPage == 0) return result;
  Walker(file, visitor, findings, result).Run(file.Header.RootPage);
  return result;
}

}  // namespace stockdb
