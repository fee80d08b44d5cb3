// mkindex: writes an index file from "key<TAB>record" lines on standard
// input, taken in the order given, as a well-formed tree. For samples and
// experiments; an existing file of that name is replaced.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "tools/fixture/index_tree.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: mkindex INDEX-FILE KEY-LENGTH [MAX-ITEMS-PER-PAGE] < entries\n"
               "  entries: one \"key<TAB>record-number\" line each, in key order\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) return Usage();
  int keyLength = std::atoi(argv[2]);
  fixture::TreeOptions options;
  if (argc == 4) options.MaxItems = std::atoi(argv[3]);

  std::vector<fixture::Entry> entries;
  std::string line;
  long lineNumber = 0;
  while (std::getline(std::cin, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t tab = line.rfind('\t');
    if (tab == std::string::npos) {
      std::fprintf(stderr, "mkindex: line %ld: expected key<TAB>record\n", lineNumber);
      return 2;
    }
    entries.push_back({line.substr(0, tab), static_cast<int32_t>(std::strtol(line.c_str() + tab + 1, nullptr, 10))});
  }
  try {
    fixture::TreeShape shape = fixture::WriteIndexTree(argv[1], keyLength, entries, options);
    std::fprintf(stderr, "mkindex: %zu entries, %d pages, depth %d, root page %d\n", entries.size(), shape.PageCount,
                 shape.Depth, shape.RootPage);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mkindex: %s\n", e.what());
    return 1;
  }
  return 0;
}
