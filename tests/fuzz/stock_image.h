// One input, the four stock files: what the fuzzer and its regression cases
// run. The input is split into stockdat.dta, codex.idx, descx.idx and
// typex.idx, in that order, each as a 3-byte little-endian length and that
// many bytes (cut short where the input ends; a file the input does not
// reach is absent). Then, in memory, everything the programs do with a
// database: open or create the four files, walk each index reading every
// record it names and printing it as both reports do, and close them. A fatal
// report ends the run, not the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzing {

inline constexpr const char* kStockFileNames[] = {"stockdat.dta", "codex.idx", "descx.idx", "typex.idx"};

// How a run ended: 0 for a normal end, else the fatal report's store code.
int RunStockImage(const uint8_t* data, size_t size);

// The same four files through stockdb: check, then export in each order as
// CSV and as JSON (thrown away). Returns check's exit code: 0 without
// errors, 1 with one. Any input must come to an end, with findings.
int RunStockDbImage(const uint8_t* data, size_t size);

// The input as a disk image, a file of a machine in memory under the image
// layer (images/image_env.h): selected as a drive (at its start, else in
// its first FAT partition; its directory STOCK; its logical drive 5), and
// each stock file opened and read whole. Returns how many
// of the four files were found; any input must come to an end.
int RunDiskImage(const uint8_t* data, size_t size);

// The input as what stockdb import reads, once as CSV and once as JSON
// Lines: every error found and nothing written. Returns the errors found;
// any input must come to an end.
long long RunImportInput(const uint8_t* data, size_t size);

// The input that holds these four files (for making seeds).
std::vector<uint8_t> PackStockImage(const std::vector<std::vector<uint8_t>>& files);

}  // namespace fuzzing
