// Keys for the tests of the tree writer and of the check import makes of
// its pages: `count` keys in order, with runs of equal keys as a type index
// has them, naming records 1..count.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "format/tree_writer.h"

namespace tree_keys {

struct Keys {
  std::vector<std::string> Text;  // the entries point into these
  std::vector<format::TreeEntry> Entries;
};

inline Keys MakeKeys(int count) {
  Keys keys;
  keys.Text.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "K%06d", i / 3);
    keys.Text.emplace_back(text);
  }
  for (int i = 0; i < count; ++i) keys.Entries.push_back({keys.Text[static_cast<size_t>(i)], i + 1});
  return keys;
}

}  // namespace tree_keys
