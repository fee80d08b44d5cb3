// Printer and screen-dump settings that would lose data or print nothing,
// refused at start.
//
// STOCK_LPT1 names a file that the printer's open truncates, and
// STOCK_SCREEN_DUMP one that every end replaces: either naming a stock file
// of the database the run reads would destroy it. A printing command that
// is only blanks (STOCK_LPT1="|") would print nothing. Each is said on
// standard error, one line a setting, and the process ends with exit code 2
// before the printer is opened or a stock file looked for: nothing printed,
// nothing truncated or created. The screen dump is still written, as at
// every end, unless it is itself the file refused.
#pragma once

namespace stock {

// STOCK_LPT1 "|" followed by blanks or nothing. Called before the drive is
// selected: the setting is wrong wherever the database is.
void RefuseBlankPrintingCommand();

// A printer file or screen dump that is one of the four stock files of the
// database now selected: the same file by its identity (another spelling,
// a symbolic or hard link), or a name the store would find the file by (in
// any case, also one not there yet) in the database's directory; for a
// database in a disk image, the image file. Called once the drive is
// selected and before the printer is opened; relative names are those of
// the directory the program started in.
void RefuseOutputsOverStockFiles();

}  // namespace stock
