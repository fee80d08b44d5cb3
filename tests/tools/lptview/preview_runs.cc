#include "tests/tools/lptview/preview_runs.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace lptview_test {

using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;

std::string FindOnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + tool;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

RunResult RunLptview(std::vector<std::string> args, const std::string& input) {
  RunOptions options;
  options.Args = std::move(args);
  options.Input = input;
  return RunProgram(kLptview, options);
}

int PdfPageCount(const std::string& pdf) {
  RunOptions options;
  options.Args = {pdf};
  const RunResult run = RunProgram(FindOnPath("pdfinfo"), options);
  if (!run.Exited(0)) return -1;
  const std::string label = "\nPages:";
  const size_t at = ("\n" + run.Stdout).find(label);
  if (at == std::string::npos) return -1;
  std::istringstream count(run.Stdout.substr(at + label.size() - 1));
  int pages = -1;
  count >> pages;
  return pages;
}

std::vector<std::string> PdfPageTexts(const std::string& pdf) {
  RunOptions options;
  options.Args = {"-layout", "-enc", "UTF-8", pdf, "-"};
  const RunResult run = RunProgram(FindOnPath("pdftotext"), options);
  std::vector<std::string> pages;
  if (!run.Exited(0)) return pages;
  // Every page ends with a form feed.
  std::string page;
  for (char c : run.Stdout) {
    if (c == '\f') {
      pages.push_back(page);
      page.clear();
    } else {
      page += c;
    }
  }
  return pages;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<std::vector<std::string>> TextSheets(const std::string& text) {
  std::vector<std::vector<std::string>> sheets(1);
  for (const auto& line : SplitLines(text)) {
    if (line == "\f") {
      sheets.emplace_back();
    } else {
      sheets.back().push_back(line);
    }
  }
  return sheets;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

}  // namespace lptview_test
