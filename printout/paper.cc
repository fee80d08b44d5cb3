/*
 * Turns a paper name into a sheet size in units, leaving the margins and the carriage width at the
 * defaults of `Paper`.
 */
#include "printout/paper.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace printout {

namespace {

// Adding 0.5 before the cut rounds a size that is not negative to the nearest unit.
constexpr int Inches(double inches) { return static_cast<int>(inches * kUnitsPerInch + 0.5); }

constexpr int Millimetres(double mm) { return Inches(mm / 25.4); }

}  // namespace

Paper FanfoldPaper() { return Paper{"fanfold", Inches(8.5), Inches(11)}; }

std::optional<Paper> PaperNamed(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "fanfold") return FanfoldPaper();
  if (lower == "a4") return Paper{"a4", Millimetres(210), Millimetres(297)};
  if (lower == "letter") return Paper{"letter", Inches(8.5), Inches(11)};
  return std::nullopt;
}

}  // namespace printout
