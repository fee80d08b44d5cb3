#include "tests/support/golden_printout.h"

#include <cstdio>
#include <cstdlib>

#include "tests/support/report_bytes.h"
#include "tests/support/test_env.h"

namespace testing_support {

std::string ShownControls(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    switch (c) {
      case '\n': out += '\n'; break;
      case '<': out += "<<"; break;
      case 0x00: out += "<NUL>"; break;
      case 0x0C: out += "<FF>"; break;
      case 0x0D: out += "<CR>"; break;
      case 0x0F: out += "<SI>"; break;
      case 0x1B: out += "<ESC>"; break;
      default:
        if (c >= 0x20 && c < 0x7F) {
          out += static_cast<char>(c);
        } else {
          char hex[8];
          std::snprintf(hex, sizeof hex, "<x%02X>", c);
          out += hex;
        }
    }
  }
  return out;
}

bool UpdatingGoldens() {
  const char* update = std::getenv("STOCK_UPDATE_GOLDEN");
  return update != nullptr && std::string(update) == "1";
}

testing::AssertionResult MatchesGolden(const std::string& printed, const std::string& path,
                                       const std::vector<std::pair<std::string, std::string>>& replacements) {
  const std::string shown = ShownControls(printed);
  if (UpdatingGoldens() && replacements.empty()) {
    WriteFile(path, shown);
    return testing::AssertionSuccess();
  }
  if (!FileExists(path)) return testing::AssertionFailure() << path << " is missing (STOCK_UPDATE_GOLDEN=1 writes it)";
  std::string golden = ReadFile(path);
  for (const auto& [from, to] : replacements) {
    for (size_t at = 0; (at = golden.find(from, at)) != std::string::npos; at += to.size()) golden.replace(at, from.size(), to);
  }
  testing::AssertionResult same = SameBytes(shown, golden);
  if (!same) same << "\n  (golden file " << path << ")";
  return same;
}

}  // namespace testing_support
