// Names compared as DOS compares them: letters without case.
#pragma once

#include <string_view>

namespace text {

// True when `a` and `b` are equal with ASCII letters compared without case;
// other bytes (a name written in another code page) must be equal as they
// stand.
inline bool SameNameWithoutCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace text
