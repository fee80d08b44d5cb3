// The fuzz targets besides the stock file set's (stock_image.h): each takes
// one input, in the format the top of its file gives, and must come to an
// end on any input without a fault or a sanitizer report; a broken
// invariant of its own ends the process (abort), so that the fuzzer keeps
// the input. tools/fuzz.sh runs each by its name; fuzz_regression_test
// replays regressions/NAME/ through the same function.
#pragma once

#include <cstddef>
#include <cstdint>

namespace stockdb {
struct SaidLines;
}  // namespace stockdb

namespace fuzzing {

// lptview: a printer stream through the interpreter, the text and the plain
// PDF (printer_stream.cc).
void RunPrinterStream(const uint8_t* data, size_t size);
// stockdb import's readers: CSV, JSON Lines or a SQLite file (import_input.cc).
void RunImportFile(const uint8_t* data, size_t size);
// A journal and the files it names, turned back in memory (journal_input.cc).
void RunJournal(const uint8_t* data, size_t size);
// import, rebuild and copy over a file system in memory that fails where the
// input says (writers_input.cc).
void RunWriters(const uint8_t* data, size_t size);

struct FuzzTarget {
  const char* Name;  // tools/fuzz.sh's, and the folder of its regressions
  void (*Run)(const uint8_t* data, size_t size);
};

inline constexpr FuzzTarget kFuzzTargets[] = {
    {"lptview", RunPrinterStream},
    {"import", RunImportFile},
    {"journal", RunJournal},
    {"writers", RunWriters},
};

// Ends the process when `holds` is false: an invariant the input broke.
void Expect(bool holds, const char* what);

// What a stockdb command said, on standard error with STOCK_FUZZ_SAY set
// (to see why an input breaks an invariant); nowhere otherwise.
void SayWhenAsked(const stockdb::SaidLines& said);

}  // namespace fuzzing
