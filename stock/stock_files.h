// The stock file set: the data file and its three indexes, always together.
//
//   stockdat.dta  StockRecord records (1246 bytes)
//   codex.idx     by Code, key length 9
//   descx.idx     by Description, key length 30
//   typex.idx     by Type, key length 8
//
// The names carry no directory: the files are opened in the current
// directory, which the drive argument may have changed at start. Opening is
// open-or-create, file by file, but only a file that is absent is created:
// one that exists and cannot be opened (no permission, a directory of that
// name) ends the program through the fatal report with the open's error
// number, and is left untouched. The files created are named in one line on
// standard error once the indexes are open: a directory without a database
// is most often the wrong one.
//
// A walk: ResetKeyCursor on the index, then the same read-next step until
// StoreOk is false; each step puts the next item in key order into
// CurrentStock. At the end CurrentStock keeps the last item read.
#pragma once

#include <cstdint>

#include "stock/stock_record.h"
#include "store/counted_string.h"
#include "store/key_index.h"
#include "store/record_file.h"

namespace stock {

// The four names, as the store opens them, in the set's order.
inline constexpr char kDataFileName[] = "stockdat.dta";
inline constexpr char kCodeIndexName[] = "codex.idx";
inline constexpr char kDescriptionIndexName[] = "descx.idx";
inline constexpr char kTypeIndexName[] = "typex.idx";
inline constexpr const char* kStockFileNames[] = {kDataFileName, kCodeIndexName, kDescriptionIndexName,
                                                  kTypeIndexName};

// The set's state, one for the process. Programs read it; the steps below
// change it. Before the first step that finds an entry it is all zeros.
extern StockRecord CurrentStock;
extern int32_t CurrentRecordNumber;
extern store::RecordFile StockData;
extern store::KeyIndex CodeIndex;
extern store::KeyIndex DescriptionIndex;
extern store::KeyIndex TypeIndex;
extern store::CountedString<9> CodeKey;
extern store::CountedString<30> DescriptionKey;
extern store::CountedString<8> TypeKey;

// Before a run, once the drive is selected: a place that holds none of the
// four stock files, where a directory one level down holds a data file, is
// the one above the database ("quendix c.img" for c.img::STOCK), and four
// empty files made beside that database (or, in an image, failing to be
// made) would help nobody. One line on standard error names the places
// below ("c.img holds no stock files in its root; c.img::STOCK does"), and
// the process ends with exit code 2 before any stock file is read or
// created. A place with nothing below is a first run: its files are
// created as ever.
void RefusePlaceAboveDatabase();

void OpenStockData();
void OpenStockIndexes();

void ReadNextByCode();
void ReadNextByDescription();
void ReadNextByType();

// Rewrites each file's header record and closes it: data file, then the
// code, description and type indexes.
void CloseStockFiles();

// At the end of a report, before the close: when another program wrote a
// stock file while the report read it (the maintaining program in a DOS
// emulator, say), its figures may mix the old and the new, and one line on
// standard error says so and names the first of the four in the set's order
// that changed. The exit code stays that of a normal end.
void SayIfChangedMeanwhile();

}  // namespace stock
