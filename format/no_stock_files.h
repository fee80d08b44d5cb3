// The line that says a place holds none of the four stock files, and which
// directories one level below do: what the reports and stockdb both say of
// it, kept here so that the two say it alike and neither links the other.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace format {

// "PLACE holds no stock files[ in its root]; A, B and C do" (", A does" for
// one; nothing after "files" for none). `root`: the place is a disk image's
// root directory.
inline std::string NoStockFilesLine(std::string_view place, bool root, std::span<const std::string> below) {
  std::string line = std::string(place) + " holds no stock files" + (root ? " in its root" : "");
  for (size_t i = 0; i < below.size(); ++i) {
    line += i == 0 ? "; " : i + 1 == below.size() ? " and " : ", ";
    line += below[i];
  }
  if (!below.empty()) line += below.size() == 1 ? " does" : " do";
  return line;
}

}  // namespace format
