/*
 * Translates between a column's place in kColumns and its name. Both directions use one table of
 * strings, built on first use, so they cannot disagree.
 */
#include "tools/stockdb/exchange/columns.h"

#include <functional>
#include <map>
#include <string>

namespace stockdb::columns {
namespace {

// The names, made once: a run's are its stem and each number.
const std::array<std::string, kColumnCount>& Names() {
  static const std::array<std::string, kColumnCount> names = [] {
    std::array<std::string, kColumnCount> made;
    for (size_t place = 0; place < kColumnCount; ++place) {
      const Column& column = kColumns[place];
      made[place] = std::string(column.Spec->Name);
      if (column.Spec->IsRun()) made[place] += std::to_string(column.Number);
    }
    return made;
  }();
  return names;
}

}  // namespace

// `place` must be below kColumnCount, as nothing checks it; the view stays valid because the
// strings are static.
std::string_view NameOf(size_t place) { return Names()[place]; }

int FindColumn(std::string_view name) {
  // The keys are views into the strings Names() holds, so the map copies no text and depends on
  // that table staying unchanged.
  static const std::map<std::string_view, int, std::less<>> byName = [] {
    std::map<std::string_view, int, std::less<>> made;
    for (size_t place = 0; place < kColumnCount; ++place) made.emplace(Names()[place], static_cast<int>(place));
    return made;
  }();
  const auto it = byName.find(name);
  return it == byName.end() ? -1 : it->second;
}

}  // namespace stockdb::columns
