// A text of at most N characters, stored as a length byte followed by N
// bytes of which the first Length are the text. Record fields, index keys and
// file names use it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace store {

template <int N>
struct CountedString {
  static_assert(N >= 0 && N <= 255);
  static constexpr int kCapacity = N;

  uint8_t Length = 0;
  char Text[N == 0 ? 1 : N] = {};

  // The text; a length byte above the capacity yields the whole capacity.
  std::string_view View() const { return {Text, static_cast<size_t>(std::min<int>(Length, N))}; }

  // Takes text, cut to the capacity.
  void Assign(std::string_view text) {
    size_t n = std::min<size_t>(text.size(), N);
    if (n) std::memcpy(Text, text.data(), n);
    Length = static_cast<uint8_t>(n);
  }

  friend bool operator==(const CountedString& a, const CountedString& b) { return a.View() == b.View(); }
};

}  // namespace store
