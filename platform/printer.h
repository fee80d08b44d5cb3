// The printer stream "LPT1".
//
// Opened once at process start; bytes go out unchanged and in order, through
// one buffer, so that a report costs a handful of system calls. A device
// failure (open or write) raises the pending I/O error; from then on printer
// output is dropped. Buffered bytes are pushed out by FlushPrinter, by the
// store before it closes a file, and at the end of the process. The screen is
// brought up to date before each device write, which may wait on a busy
// printer.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// Opens the device named by STOCK_LPT1 (see Env::OpenPrinterDevice).
void OpenPrinter();
void PrinterWrite(std::string_view bytes);
void PrinterWrite(char byte);
// count blanks (none when count is 0 or less).
void PrinterWriteBlanks(int count);
// Fixed-width fields: text right-aligned (blanks on the left) or left-aligned
// (blanks after it) in width columns; a longer text is written whole.
void PrinterWriteRight(std::string_view text, int width);
void PrinterWriteLeft(std::string_view text, int width);
// A whole number in decimal, right-aligned in width columns (0: no fill).
void PrinterWriteInt(long value, int width = 0);
// Delivers buffered bytes to the device now.
void FlushPrinter();
// Flushes and closes the device (a pipe's command is waited for).
void ClosePrinter();

// Number of device writes made so far (for benchmarks).
size_t PrinterDeviceWrites();

}  // namespace platform
