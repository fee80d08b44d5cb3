#include "dos/printer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/console.h"
#include "platform/env.h"
#include "dos/io_error.h"
#include "dos/system.h"
#include "text/decimal_text.h"

namespace platform {
namespace {

// Large enough that a whole report page is one write. The device gets
// whole blocks of this size until the last: a file takes whole pages at
// the least cost (a report written in blocks cut short to make room for a
// line cost the kernel a tenth more, measured). A line may run on past
// the block into the room kept for it there, and what runs on waits for
// the next block.
constexpr size_t kBufferSize = 64 * 1024;

char Buffer[kBufferSize + kPrinterLineMax];
size_t Buffered = 0;
char DroppedLine[kPrinterLineMax];  // where a line goes while output is dropped
bool DeviceChecked = false;  // checked at start; opened at the first byte
bool DeviceOpen = false;
std::string DeviceDirectory;
bool Failed = false;  // the device failed once: the rest of the output is lost
size_t DeviceWrites = 0;

// The job's name: the program and the database it reports on.
std::string JobTitle() {
  std::string title(ProgramName());
  title += ' ';
  title += DataLocation();
  return title;
}

void Deliver(const char* bytes, size_t n) {
  if (!DeviceOpen) {
    // The first byte printed: only now is the file created or truncated,
    // the command started, the job begun.
    if (!DeviceChecked) return;
    // Starting a command or a spooler's job may take a while: the screen
    // shows what led up to it meanwhile.
    PresentScreen();
    const int error = CurrentEnv()->OpenPrinterDevice(DeviceDirectory, JobTitle());
    if (error != 0) {
      RaiseIoError(error, IoDevice::kPrinter);
      Failed = true;
      return;
    }
    DeviceOpen = true;
  }
  ++DeviceWrites;
  // A printer that is busy holds the program in this write for as long as
  // it likes: the screen must show the progress made up to here meanwhile,
  // not wait for a next change that comes only after the write. A file
  // takes its bytes at once, and the screen keeps to its frame rate.
  if (!CurrentEnv()->PrinterIsFile()) PresentScreen();
  int error = CurrentEnv()->WritePrinterDevice(bytes, n);
  if (error != 0) {
    RaiseIoError(error, IoDevice::kPrinter);
    Failed = true;
  }
}

}  // namespace

void OpenPrinter(const std::string& directory) {
  Buffered = 0;
  Failed = false;
  DeviceOpen = false;
  DeviceDirectory = directory;
  int error = CurrentEnv()->CheckPrinterDevice(directory);
  DeviceChecked = error == 0;
  if (error != 0) {
    RaiseIoError(error, IoDevice::kPrinter);
    Failed = true;
  }
}

namespace {

// Delivers the full block at the buffer's start and keeps what ran on past
// it. Output is lost after a failure, so nothing is kept then.
void DeliverBlock() {
  Deliver(Buffer, kBufferSize);
  const size_t runOn = Failed ? 0 : Buffered - kBufferSize;
  std::memmove(Buffer, Buffer + kBufferSize, runOn);
  Buffered = runOn;
}

}  // namespace

void PrinterWrite(std::string_view bytes) {
  if (Failed || PendingIoError() != 0) return;
  const char* data = bytes.data();
  size_t n = bytes.size();
  if (n > kBufferSize - Buffered) {
    // The buffer filled to a whole block and delivered, unless it is empty;
    // then whole blocks of what is left straight to the device.
    if (Buffered != 0) {
      const size_t take = kBufferSize - Buffered;
      std::memcpy(Buffer + Buffered, data, take);
      Buffered = kBufferSize;
      data += take;
      n -= take;
      DeliverBlock();
      if (Failed) return;
    }
    const size_t whole = n / kBufferSize * kBufferSize;
    if (whole != 0) {
      Deliver(data, whole);
      if (Failed) return;
      data += whole;
      n -= whole;
    }
  }
  std::memcpy(Buffer + Buffered, data, n);
  Buffered += n;
}

void PrinterWrite(char byte) {
  if (Buffered < kBufferSize && !Failed && PendingIoError() == 0) {
    Buffer[Buffered++] = byte;
  } else {
    PrinterWrite(std::string_view(&byte, 1));
  }
}

void PrinterWriteBlanks(int count) {
  static constexpr char kBlanks[] = "                                                                ";
  constexpr int kRun = sizeof kBlanks - 1;
  for (; count > 0; count -= kRun) PrinterWrite(std::string_view(kBlanks, static_cast<size_t>(std::min(count, kRun))));
}

void PrinterWriteRight(std::string_view text, int width) {
  PrinterWriteBlanks(width - static_cast<int>(text.size()));
  PrinterWrite(text);
}

void PrinterWriteLeft(std::string_view text, int width) {
  PrinterWrite(text);
  PrinterWriteBlanks(width - static_cast<int>(text.size()));
}

void PrinterWriteInt(long value, int width) {
  PrinterWriteRight(text::DecimalText(value).View(), width);
}

void FlushPrinter() {
  if (Buffered == 0) return;
  size_t n = Buffered;
  Buffered = 0;
  if (!Failed) Deliver(Buffer, n);
}

void ClosePrinter() {
  if (!DeviceChecked) return;
  FlushPrinter();
  DeviceChecked = false;
  if (!DeviceOpen) return;  // nothing was printed: no file, no command, no job
  DeviceOpen = false;
  // Closing a printing command waits for it to finish its work.
  PresentScreen();
  int error = CurrentEnv()->ClosePrinterDevice();
  if (error != 0) RaiseIoError(error, IoDevice::kPrinter);
}

size_t PrinterDeviceWrites() { return DeviceWrites; }

// The buffer never holds more than a block between calls, so the room kept
// past it always takes a line: a line opens without a check of the device.
PrinterLine::PrinterLine(size_t capacity) {
  if (capacity > kPrinterLineMax) Overflow();
  kept_ = !Failed && PendingIoError() == 0;
  start_ = at_ = kept_ ? Buffer + Buffered : DroppedLine;
  end_ = start_ + capacity;
}

PrinterLine::~PrinterLine() {
  if (!kept_) return;
  Buffered += static_cast<size_t>(at_ - start_);
  if (Buffered > kBufferSize) DeliverBlock();
}

void PrinterLine::Overflow() {
  std::fputs("printer: a line longer than the room made for it\n", stderr);
  std::abort();
}

}  // namespace platform
