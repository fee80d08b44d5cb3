// physical: the physical inventory report. Every stock item in type order,
// grouped by type, with group footers, a grand total and the total
// adjustment quantity, on the printer in condensed print; the screen shows
// the page-length question and the progress of the print.
#include <cstdint>
#include <string>

#include "physical/item_lines.h"
#include "physical/number_field.h"
#include "physical/report_pages.h"
#include "physical/report_totals.h"
#include "dos/console.h"
#include "dos/printer.h"
#include "stock/drive_argument.h"
#include "stock/interrupted_replacement.h"
#include "stock/program_options.h"
#include "stock/report_program.h"
#include "stock/stock_files.h"
#include "store/counted_string.h"
#include "store/record_file.h"
#include "store/status.h"
#include "store/traversal.h"

namespace physical {
namespace {

constexpr stock::UsageLines kUsage = {
    "Usage:  PHYSICAL <follow by drive letter where you keep your data>",
    "Example: type in       PHYSICAL C <return>",
    "Meaning: Start the program from drive C",
    "Example: type in       PHYSICAL B <return>",
    "Meaning: Start the program from drive B",
};

constexpr std::string_view kCondensedOn = "\x1b\x0f";
constexpr std::string_view kLineSpacing8 = "\x1b\x41\x08";
constexpr char kFormFeed = '\f';
constexpr int kValueColumn = 42;

// The report's state, one for the run.
int16_t LinesPerPage = 100;  // LineCount at which a page breaks
int16_t LineCount = 1;       // +1 per item, +3 per group change, 0 after a break
int16_t ReportPage = 1;
store::CountedString<8> CurrentGroup;
// Shown after "Current Record in Print:": how far the print has come.
int32_t ItemsPrinted = 0;

void ShowScreen() {
  platform::ClrScr();
  platform::WriteLn("      Korvane Physical Inventory Report Ver. 1.00");
  platform::Write("      Korvane stock system - physical count sheets for the stock room");
  const char* labels[] = {
      "Enter No. of Line per printed page:", "            Current  Line in Print:",
      "            Current  Page in Print:", "            Current Group in Print:",
      "           Current Record in Print:",
  };
  for (int i = 0; i < 5; ++i) {
    platform::GotoXY(5, 5 + i);
    platform::Write(labels[i]);
  }
}

// The page and the group shown last: they change seldom, and the progress
// writes them again only when they do. That leaves every cell and the
// cursor as writing them for every item would (what follows them on the
// screen is written after them either way). The console holds the fields
// until someone can see the screen, so a report printed to a file pays
// next to nothing here.
bool ProgressShown = false;
int16_t PageShown = 0;
store::CountedString<255> GroupShown;

void ShowItemProgress() {
  platform::WriteField(kValueColumn, 6, LineCount, 5);
  if (!ProgressShown || ReportPage != PageShown) {
    platform::WriteField(kValueColumn, 7, ReportPage, 5);
    PageShown = ReportPage;
  }
  const std::string_view group = stock::CurrentStock.Type();
  if (!ProgressShown || group != GroupShown.View()) {
    platform::WriteField(kValueColumn, 8, group, 8);
    GroupShown.Assign(group);
  }
  platform::WriteField(kValueColumn, 9, ItemsPrinted, 5);
  platform::WriteField(1, 24, LineCount, 5);
  ProgressShown = true;
}

void PrintReportBody() {
  ClearGrandTotals();
  ClearGroupTotals();
  store::ResetKeyCursor(stock::TypeIndex);
  stock::ReadNextByType();
  CurrentGroup.Assign(stock::CurrentStock.Type());
  while (store::StoreOk()) {
    AccumulateItem();
    PrintItemLines();
    ++ItemsPrinted;
    ShowItemProgress();
    ++LineCount;
    if (LineCount >= LinesPerPage) {
      LineCount = 0;
      platform::PrinterWrite(kFormFeed);
      ++ReportPage;
      PrintPageHeader(ReportPage);
    }
    stock::ReadNextByType();
    if (store::StoreOk() && stock::CurrentStock.Type() != CurrentGroup.View()) {
      LineCount += 3;
      PrintGroupFooter(CurrentGroup.View());
      ClearGroupTotals();
      CurrentGroup.Assign(stock::CurrentStock.Type());
    }
  }
  PrintGroupFooter(CurrentGroup.View());
}

void Run() {
  platform::ClrScr();
  ShowScreen();
  LinesPerPage = 100;
  ReadNumberField(kValueColumn, 5, 4, LinesPerPage);
  LineCount = 1;
  ReportPage = 1;
  stock::OpenStockData();
  stock::OpenStockIndexes();
  platform::PrinterWrite(kCondensedOn);
  PrintPageHeader(ReportPage);
  if (store::UsedRecordCount(stock::StockData) != 0) {
    platform::PrinterWrite(kCondensedOn);
    platform::PrinterWrite(kLineSpacing8);
    PrintReportBody();
    PrintGrandTotal();
  }
  platform::PrinterWrite("\r\n\r\n\r\n");
}

std::string Help() {
  return std::string(
             "Usage: physical DRIVE|DIRECTORY\n"
             "Prints the physical inventory report of the stock database on DRIVE (A, B or\n"
             "C, either case) or in DIRECTORY: every item in type order, grouped by type,\n"
             "with its beginning, received, distributed and returned quantities, on-hand\n"
             "quantity and unit, a line for its net adjustment after a stock take (Tki,\n"
             "Tko), a footer of totals per type, a grand total and the total adjustment\n"
             "quantity, in condensed print (124 columns). Without an argument it shows how\n"
             "to call it and ends.\n"
             "\n"
             "Keys: it asks for the number of lines per printed page, offering 100. Enter\n"
             "keeps the value shown; a whole number from -32768 to 32767 replaces it ($1E is\n"
             "hexadecimal for 30); anything else beeps and is asked again; end of input\n"
             "keeps the value shown.\n"
             "\n") +
         std::string(stock::kCommonHelp) +
         "  STOCK_COMPANY      the company's name at the top of every page (UTF-8; at most\n"
         "                     39 columns), in place of \"Your Company name here\"\n"
         "\n" +
         std::string(stock::kFilesHelp) +
         "\n"
         "Exit status: 0 done (a stock file another program wrote meanwhile is named on\n"
         "standard error), and after the usage screen; 1 a store failure (the error box\n"
         "and RECSTOR.ERR), or a database an interrupted stockdb run left half replaced\n"
         "(STOCKDB.JNL beside it; stockdb check DIR puts the old files back); 2 an\n"
         "unknown option or an argument too many, a DIRECTORY (a path, or\n"
         "IMAGE[@N]::DIR) that names nothing, a place without stock files above a\n"
         "directory that holds them (named on standard error), or a STOCK_LPT1 or\n"
         "STOCK_SCREEN_DUMP that is a stock file.\n" +
         "\n" + stock::ExamplesHelp("physical", 0);
}

}  // namespace
}  // namespace physical

int main(int argc, char** argv) {
  return stock::RunReportProgram(argc, argv, "physical", physical::Help, physical::kUsage, physical::Run);
}
