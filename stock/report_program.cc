#include "stock/report_program.h"

#include "platform/console.h"
#include "platform/printer.h"
#include "platform/system.h"
#include "stock/program_options.h"
#include "stock/stock_files.h"
#include "store/start_store.h"

namespace stock {

int RunReportProgram(int argc, char** argv, std::string_view name, std::string (*help)(), void (*report)()) {
  if (const auto answered = AnswerOption(argc, argv, name, help)) return *answered;
  platform::SetCommandLine(argc, argv);
  platform::SetProgramName(name);
  platform::InitConsole();
  store::StartStore();
  platform::OpenPrinter();
  report();
  platform::ClosePrinter();
  SayIfChangedMeanwhile();
  CloseStockFiles();
  platform::EndProcess(0);
}

}  // namespace stock
