// "The first N of a kind, then a count": what check, export and import do
// with many findings of one kind, so that a badly damaged file or a wrong
// column in every row does not fill the screen with one line per entry.
//
// A kind is any key that compares equal (a name, a file and a name); kinds
// are few, so they are kept in the order first met and looked up in turn.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace stockdb {

template <typename Kind>
class PerKindLimit {
 public:
  // At most `limit` of a kind are let through; 0 lets every one through.
  explicit PerKindLimit(int64_t limit) : limit_(limit) {}

  // Counts one more of `kind`; whether it is within the limit, to be shown.
  bool Admit(const Kind& kind) {
    ++total_;
    for (auto& [k, count] : counts_) {
      if (k == kind) return ++count <= limit_ || limit_ == 0;
    }
    counts_.emplace_back(kind, 1);
    return limit_ != 0 ? 1 <= limit_ : true;
  }

  int64_t Total() const { return total_; }

  // `f(kind, count)` for each kind past the limit, with the count left out,
  // in the order the kinds were first met.
  template <typename F>
  void ForEachLeftOut(F&& f) const {
    if (limit_ == 0) return;
    for (const auto& [kind, count] : counts_) {
      if (count > limit_) f(kind, count - limit_);
    }
  }

 private:
  int64_t limit_;
  int64_t total_ = 0;
  std::vector<std::pair<Kind, int64_t>> counts_;
};

}  // namespace stockdb
