// Lists the options of lptview, stockgen and stockdb from the very tables
// they read their command lines through, for the manual pages' check
// (tests/install/manual_pages_test.sh): a line for each spelling,
//
//   PAGE SCOPE SPELLING shown|hidden|ends
//
// SCOPE is "-" for the tool's own options and a command's name for one of
// stockdb's commands; "shown" is a spelling --help's option lines give,
// "ends" the one that ends the options ("--").
#include <cstdio>
#include <string_view>

#include "tools/common/option_table.h"
#include "tools/lptview/lptview_options.h"
#include "tools/stockdb/stockdb_options.h"
#include "tools/stockgen/stockgen_options.h"

namespace {

void List(std::string_view page, std::string_view scope, const tools::OptionTable& table) {
  for (const tools::Option& option : table.Options) {
    for (const std::string_view spelling : tools::Spellings(option)) {
      const bool shown = !option.Help.empty() && spelling != option.Hidden;
      const char* kind = option.Argument == tools::Takes::kEndOfOptions ? "ends" : shown ? "shown" : "hidden";
      std::printf("%.*s %.*s %.*s %s\n", static_cast<int>(page.size()), page.data(), static_cast<int>(scope.size()),
                  scope.data(), static_cast<int>(spelling.size()), spelling.data(), kind);
    }
  }
}

}  // namespace

int main() {
  List("lptview", "-", lptview::CommandLineTable(lptview::kBuiltRenderers));
  List("stockgen", "-", stockgen::CommandLineTable());
  List("stockdb", "-", stockdb::TopOptions());
  for (const stockdb::CommandLine& command : stockdb::Commands()) List("stockdb", command.Name, command.Options);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
