#include "stock/report_program.h"

#include "dos/console.h"
#include "platform/env.h"
#include "dos/printer.h"
#include "dos/system.h"
#include "stock/code_page_setting.h"
#include "stock/data_drive.h"
#include "stock/drive_argument.h"
#include "stock/interrupted_replacement.h"
#include "stock/output_check.h"
#include "stock/program_options.h"
#include "stock/stock_files.h"
#include "store/start_store.h"

namespace stock {

int RunReportProgram(int argc, char** argv, std::string_view name, std::string (*help)(), const UsageLines& usage,
                     void (*report)()) {
  // Answered, the run ends through the machine all the same: a window of
  // its own (Windows) stays until it is read.
  if (const auto answered = AnswerOption(argc, argv, name, help)) platform::CurrentEnv()->Exit(*answered);
  platform::SetCommandLine(argc, argv);
  platform::SetProgramName(name);
  platform::InitConsole();
  RefuseBlankPrintingCommand();
  UseCodePageSetting();
  store::StartStore();
  // The drive first: the printer's file, which the first byte printed
  // truncates, must not be one of the stock files the run reads, and only
  // the selected drive tells where they are. The printer's file and command
  // keep to the directory the program started in; the printer is only
  // checked here and opened by the first byte printed. A drive may stand
  // for a disk image, the stock files read from it.
  InstallImageDrives();
  SelectDataDrive(usage);
  RefuseOutputsOverStockFiles();
  EndIfReplacementInterrupted();
  RefusePlaceAboveDatabase();
  platform::OpenPrinter(platform::StartingDirectory());
  report();
  platform::ClosePrinter();
  SayIfChangedMeanwhile();
  CloseStockFiles();
  platform::EndProcess(0);
}

}  // namespace stock
