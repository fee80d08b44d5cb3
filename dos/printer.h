// The printer stream "LPT1".
//
// Checked once at process start and opened at the first byte printed, so
// that a run that prints nothing makes no file, starts no command and sends
// no job; bytes go out unchanged and in order, through
// one buffer, so that a report costs a handful of system calls. A device
// failure (open or write) raises the pending I/O error; from then on printer
// output is dropped. Buffered bytes are pushed out by FlushPrinter, by the
// store before it closes a file, and at the end of the process. The screen is
// brought up to date before each device write that may wait on a busy
// printer: every one but a plain file's.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace platform {

// Checks the device named by STOCK_LPT1, a relative name taken in
// `directory` ("" the current one; see Env::CheckPrinterDevice); the first
// byte delivered opens it.
void OpenPrinter(const std::string& directory = {});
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
// Flushes and closes the device (a pipe's command is waited for); nothing
// when nothing was printed.
void ClosePrinter();

// Number of device writes made so far (for benchmarks).
size_t PrinterDeviceWrites();

// A line formatted straight into the buffer: the reports print one or two
// per item, a dozen fields each, and this way a field costs a copy into
// place rather than a call that checks the device and the buffer. Room for
// `capacity` bytes (at most kPrinterLineMax) is always there when the line
// opens; the line goes in when it is closed (destroyed), as PrinterWrite
// would have put it, and a full block then goes to the device. The device
// gets the output in blocks of 64 KiB, the last one shorter. While output is
// dropped the line is formatted aside and lost. Nothing else may be printed
// while a line is open. Writing past the capacity is a fault in the caller
// and ends the process rather than the buffer.
constexpr size_t kPrinterLineMax = 4096;

class PrinterLine {
 public:
  explicit PrinterLine(size_t capacity);
  ~PrinterLine();
  PrinterLine(const PrinterLine&) = delete;
  PrinterLine& operator=(const PrinterLine&) = delete;

  void Write(std::string_view bytes) {
    std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
    at_ += bytes.size();
  }
  void Write(char byte) {
    *Room(1) = byte;
    ++at_;
  }
  // count blanks (none when count is 0 or less).
  void WriteBlanks(int count) {
    if (count <= 0) return;
    std::memset(Room(static_cast<size_t>(count)), ' ', static_cast<size_t>(count));
    at_ += count;
  }
  // As PrinterWriteLeft and PrinterWriteRight.
  void WriteLeft(std::string_view text, int width) {
    Write(text);
    WriteBlanks(width - static_cast<int>(text.size()));
  }
  void WriteRight(std::string_view text, int width) {
    WriteBlanks(width - static_cast<int>(text.size()));
    Write(text);
  }
  // n bytes the caller fills in place, then takes with Advance.
  char* Room(size_t n) {
    if (n > static_cast<size_t>(end_ - at_)) Overflow();
    return at_;
  }
  void Advance(size_t n) { at_ += n; }

 private:
  [[noreturn]] static void Overflow();

  char* start_;
  char* at_;
  char* end_;
  bool kept_;
};

}  // namespace platform
