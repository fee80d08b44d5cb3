// The order of keys in every index: byte by byte as unsigned values, a key
// that is a proper prefix of another before it. Descriptions hold code-page
// characters above 127, which a signed comparison would put first.
#pragma once

#include <string_view>

namespace stockgen {

// std::char_traits<char> compares as unsigned char, exactly the order wanted.
inline bool KeyBefore(std::string_view a, std::string_view b) { return a.compare(b) < 0; }

}  // namespace stockgen
