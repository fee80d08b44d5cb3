// quendix: the inventory listing. One printed line and one short beep per
// stock item, in the order of the index the user picks with a key: T (type),
// C (code) or D (description).
#include <cstdio>
#include <string>

#include "listing/listing_pages.h"
#include "dos/console.h"
#include "dos/keyboard.h"
#include "dos/speaker.h"
#include "dos/system.h"
#include "stock/drive_argument.h"
#include "stock/interrupted_replacement.h"
#include "stock/program_options.h"
#include "stock/report_program.h"
#include "stock/stock_files.h"
#include "store/status.h"
#include "store/traversal.h"

namespace listing {
namespace {

constexpr stock::UsageLines kUsage = {
    "Usage:   QUENDIX <follow by drive letter where you keep your data>",
    "Example: type in       QUENDIX C <return>",
    "Meaning: Start the program and use data file from drive C",
    "Example: type in       QUENDIX B <return>",
    "Meaning: Start the program and use data file from drive B",
};

// Ending without a choice is no failure of the store: the files are closed
// as at a normal end, and the exit code tells a script that nothing was listed.
constexpr int kNoChoiceExitCode = 2;

// Holds 0 until Run stores the user's choice, then 'T', 'C' or 'D' for the rest of the run.
// ReadNextByChoice looks at it on every read, so changing it midway would continue the listing in
// another index.
char IndexChoice = 0;

// Steps the chosen index by one record; callers find the item in stock::CurrentStock and the
// outcome in store::StoreOk(). With IndexChoice still 0 it reads nothing, so Run has to leave
// before calling it in that state.
void ReadNextByChoice() {
  switch (IndexChoice) {
    case 'T': stock::ReadNextByType(); break;
    case 'C': stock::ReadNextByCode(); break;
    case 'D': stock::ReadNextByDescription(); break;
    default: break;
  }
}

// Waits until a usable key arrives and folds lower case to the capitals ReadNextByChoice tests
// for: 'd' comes back as 'D'. The 0 for ended input can't be mistaken for a choice.
char ChooseIndex() {
  for (;;) {
    const int key = platform::ReadKey();
    switch (key) {
      case 'T': case 't': return 'T';
      case 'C': case 'c': return 'C';
      case 'D': case 'd': return 'D';
      case platform::kEndOfInput: return 0;
      default: break;  // any other key is ignored, without a sound
    }
  }
}

void ShowBanner() {
  platform::Write("Date:");
  platform::WriteRight(ReportDate.View(), 8);
  platform::WriteLn();
  platform::WriteLn("                  Inventory Listing Report ");
  platform::WriteLn("            Korvane stock system - listing by type, code or description");
  platform::WriteLn();
  platform::WriteLn();
  platform::WriteLn("             Please turn on your printer .........");
  platform::WriteLn("             Index by type, code, or desc press (T,C or D)");
}

// Opens the stock, asks for the order, then walks one index from its start, printing as it goes.
// The files are opened before the question, so the path without a choice has to close them itself.
void Run() {
  LinesOnPage = 0;
  ListingPage = 1;
  stock::OpenStockData();
  stock::OpenStockIndexes();
  platform::ClrScr();
  // Must come before ShowBanner, which prints ReportDate rather than asking for the date again.
  ReportDate = DateText();
  ShowBanner();

  IndexChoice = ChooseIndex();
  if (IndexChoice == 0) {
    platform::Notice("no index chosen (input ended)");
    stock::CloseStockFiles();
    // The steps below count on this call not returning, since they need a valid IndexChoice.
    platform::EndProcess(kNoChoiceExitCode);
  }

  // All three cursors are reset, so the first read starts afresh whichever index was chosen.
  store::ResetKeyCursor(stock::TypeIndex);
  store::ResetKeyCursor(stock::CodeIndex);
  store::ResetKeyCursor(stock::DescriptionIndex);
  platform::WriteLn("Printing.... in processs .... wait...");
  PrintListingHeader();

  // Reading once ahead of the loop lets an empty stock print just the header and the closing rule.
  // Three items take four reads: the fourth fails and ends the loop after three lines and three
  // beeps.
  ReadNextByChoice();
  double onHand = stock::OnHandTotal(stock::CurrentStock);
  while (store::StoreOk()) {
    PrintStockLine(stock::CurrentStock, onHand);
    platform::Beep(200, 20);
    ReadNextByChoice();
    // Computed before the loop tests the read, so after the last, failed read this value is
    // dropped unprinted.
    onHand = stock::OnHandTotal(stock::CurrentStock);
  }
  PrintClosingRule();
}

std::string Help() {
  // The explicit std::string is needed because two string literals cannot be joined with +.
  return std::string(
             "Usage: quendix DRIVE|DIRECTORY\n"
             "Prints the inventory listing of the stock database on DRIVE (A, B or C, either\n"
             "case) or in DIRECTORY: code, description, type, on-hand quantity and unit of\n"
             "every item, one line each, 55 lines to a page, in the order of the index\n"
             "chosen with a key. Without an argument it shows how to call it and ends.\n"
             "\n"
             "Keys, once the banner is shown:\n"
             "  T  by type    C  by code    D  by description    (other keys are ignored)\n"
             "\n") +
         std::string(stock::kCommonHelp) + "\n" + std::string(stock::kFilesHelp) +
         "\n"
         "Exit status: 0 done (a stock file another program wrote meanwhile is named on\n"
         "standard error), and after the usage screen; 1 a store failure (the error box\n"
         "and RECSTOR.ERR), or a database an interrupted stockdb run left half replaced\n"
         "(STOCKDB.JNL beside it; stockdb check DIR puts the old files back); 2 input\n"
         "ended before an index was chosen, an unknown option or an argument too many,\n"
         "a DIRECTORY (a path, or IMAGE[@N]::DIR) that names nothing, a place without\n"
         "stock files above a directory that holds them (named on standard error), or\n"
         "a STOCK_LPT1 or STOCK_SCREEN_DUMP that is a stock file.\n" +
         "\n" + stock::ExamplesHelp("quendix", 'T');
}

}  // namespace
}  // namespace listing

int main(int argc, char** argv) {
  // The result becomes the exit code, except when no index is chosen: Run then ends the process
  // itself with kNoChoiceExitCode.
  return stock::RunReportProgram(argc, argv, "quendix", listing::Help, listing::kUsage, listing::Run);
}
