// Whole numbers as decimal text, without allocation: every number the
// screen, the printer, the error file and the exports show goes through here.
#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <string_view>

namespace text {

class DecimalText {
 public:
  template <std::integral T>
  explicit DecimalText(T value)
      : length_(static_cast<uint8_t>(std::to_chars(digits_, digits_ + sizeof digits_, value).ptr - digits_)) {}

  // Points into this object: use it within the expression that made a
  // temporary one, or keep the object.
  std::string_view View() const { return {digits_, length_}; }

 private:
  char digits_[24];  // a 64-bit number and its sign
  uint8_t length_;
};

}  // namespace text
