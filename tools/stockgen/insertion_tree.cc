/*
 * Builds a B-tree in memory and writes it out as an index file. Insert walks from the root to a
 * leaf, noting its place in each page, then climbs back along that path, splitting overfull pages
 * until one has room or a new root is made. Pages refer to each other by number, and Write uses
 * the same numbers as record numbers, so no link needs translating.
 */
#include "tools/stockgen/insertion_tree.h"

#include <algorithm>
#include <utility>

#include <vector>

#include "format/header_record.h"
#include "format/index_page.h"
#include "tools/stockgen/record_output.h"

namespace stockgen {
namespace {

constexpr size_t kMaxItems = format::PageItemCapacity;
constexpr size_t kHalf = kMaxItems / 2;

base::Status KeyLengthProblem(int keyLength) {
  if (keyLength >= 0 && keyLength <= format::MaxKeyLength) return base::Status::Ok();
  return base::Status::Invalid("key length " + std::to_string(keyLength) + " outside 0..30");
}

}  // namespace

InsertionTree::InsertionTree(int keyLength) : keyLength_(keyLength) {}

// The count after the push is the new page's number. The push may move the pages in memory, so a
// reference from PageAt must not be used after it.
int32_t InsertionTree::AddPage(Page page) {
  pages_.push_back(std::move(page));
  return PageCount();
}

base::Status InsertionTree::Insert(std::string_view key, int32_t recordNumber) {
  if (base::Status problem = KeyLengthProblem(keyLength_); !problem.IsOk()) return problem;
  if (key.size() > static_cast<size_t>(keyLength_)) {
    return base::Status::Invalid("key \"" + std::string(key) + "\" longer than " + std::to_string(keyLength_));
  }
  ++entries_;
  Item carry{std::string(key), recordNumber, 0};
  if (root_ == 0) {
    root_ = AddPage({0, {std::move(carry)}});
    depth_ = 1;
    return base::Status::Ok();
  }

  // The way down: at each page the first item whose key is greater than the
  // new one, and the child before it.
  struct Step {
    int32_t Page;
    size_t Position;
  };
  std::vector<Step> path;
  for (int32_t number = root_; number != 0;) {
    const Page& page = PageAt(number);
    // Among keys A, C, C, F a new C gets position 3, before F, and the way down follows the second
    // C's child.
    const auto after = std::upper_bound(
        page.Items.begin(), page.Items.end(), key,
        [](std::string_view k, const Item& item) { return format::KeyBefore(k, item.Key); });
    const auto position = static_cast<size_t>(after - page.Items.begin());
    path.push_back({number, position});
    number = position == 0 ? page.FirstChild : page.Items[position - 1].ChildPage;
  }

  // Insert at the leaf; while a page overflows, split it and carry its middle
  // item up to the place the way down passed through in the parent.
  while (!path.empty()) {
    const Step step = path.back();
    path.pop_back();
    std::vector<Item>& items = PageAt(step.Page).Items;
    // The position still holds in a parent, which the way down left unchanged. A carried item's
    // child is the new right half, so it lands just after the page that was split.
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(step.Position), std::move(carry));
    if (items.size() <= kMaxItems) return base::Status::Ok();

    Page right;
    // The middle item's subtree lies between it and the next item, so it becomes the right page's
    // first child; the carry's own link is overwritten below.
    right.FirstChild = items[kHalf].ChildPage;
    right.Items.assign(std::make_move_iterator(items.begin() + kHalf + 1),
                       std::make_move_iterator(items.end()));
    carry = std::move(items[kHalf]);
    items.resize(kHalf);
    carry.ChildPage = AddPage(std::move(right));  // `items` is not used past this point
  }
  // Once there is a root, the tree deepens only here, above all leaves at once, which keeps them
  // level.
  root_ = AddPage({root_, {std::move(carry)}});
  ++depth_;
  return base::Status::Ok();
}

base::Status InsertionTree::Write(const std::string& path) const {
  if (base::Status problem = KeyLengthProblem(keyLength_); !problem.IsOk()) return problem;
  const uint16_t recordLength = format::IndexRecordLength(keyLength_);
  RecordOutput out(path, recordLength);
  if (base::Status opened = out.Open(); !opened.IsOk()) return opened;
  std::vector<uint8_t> header(recordLength);
  format::HeaderRecord fields = format::NewHeader(recordLength);
  fields.RootPage = root_;
  format::EncodeHeader(fields, header.data(), header.size());
  if (base::Status written = out.Write(0, header); !written.IsOk()) return written;
  format::PageImage image(keyLength_);
  for (size_t i = 0; i < pages_.size(); ++i) {
    const Page& page = pages_[i];
    image.Clear();
    image.SetItemCount(static_cast<uint8_t>(page.Items.size()));
    image.SetFirstChild(page.FirstChild);
    for (size_t slot = 0; slot < page.Items.size(); ++slot) {
      const Item& item = page.Items[slot];
      image.SetItem(static_cast<int>(slot) + 1, item.RecordNumber, item.ChildPage, item.Key);
    }
    // Record 0 is the header, so pages_[i] lands at record i + 1, the number its parent or the
    // header names.
    if (base::Status written = out.Write(static_cast<int64_t>(i) + 1, image.Bytes()); !written.IsOk()) return written;
  }
  return out.Close();
}

}  // namespace stockgen
