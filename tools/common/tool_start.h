// How every tool's main begins: its command line parsed, a wrong one said,
// --help and --version answered, each the same way in every tool.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace tools {

// Writes `text` (a --help or --version answer) on standard output: 0, or 1
// when it could not be written all (a closed pipe, a full disk), as any
// other write the tool cannot make.
int Answer(std::string_view text);

// Parses argv with `parse`, whose failure says in Describe's words the
// reason for a command line it cannot take. Returns the exit status when
// the tool is done at that: 2 for a wrong command line (the reason, then
// `usage`, on standard error), Answer's for --help (`usage`) or --version
// ("NAME VERSION"). nullopt, with *options set, for a tool to go on.
// Options has the members Help and Version.
template <typename Options>
std::optional<int> StartTool(const char* name, const char* version, int argc, char** argv,
                             base::Status (*parse)(std::span<const std::string_view>, Options*),
                             std::string_view usage, Options* options) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (const base::Status parsed = parse(args, options); !parsed.IsOk()) {
    std::fprintf(stderr, "%s: %s\n%.*s", name, base::Describe(parsed).c_str(), static_cast<int>(usage.size()),
                 usage.data());
    return 2;
  }
  if (options->Help) return Answer(usage);
  if (options->Version) return Answer(std::string(name) + " " + version + "\n");
  return std::nullopt;
}

}  // namespace tools
