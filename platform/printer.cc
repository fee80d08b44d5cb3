#include "platform/printer.h"

#include <algorithm>
#include <cstring>

#include "platform/console.h"
#include "platform/decimal_text.h"
#include "platform/env.h"
#include "platform/io_error.h"

namespace platform {
namespace {

// Large enough that a whole report page is one write.
constexpr size_t kBufferSize = 64 * 1024;

char buffer[kBufferSize];
size_t buffered = 0;
bool device_open = false;
bool failed = false;  // the device failed once: the rest of the output is lost
size_t device_writes = 0;

void Deliver(const char* bytes, size_t n) {
  ++device_writes;
  // A printer that is busy holds the program in this write for as long as
  // it likes: the screen must show the progress made up to here meanwhile,
  // not wait for a next change that comes only after the write.
  PresentScreen();
  int error = CurrentEnv()->WritePrinterDevice(bytes, n);
  if (error != 0) {
    RaiseIoError(error);
    failed = true;
  }
}

}  // namespace

void OpenPrinter() {
  buffered = 0;
  failed = false;
  int error = CurrentEnv()->OpenPrinterDevice();
  device_open = error == 0;
  if (error != 0) {
    RaiseIoError(error);
    failed = true;
  }
}

void PrinterWrite(std::string_view bytes) {
  if (failed || PendingIoError() != 0) return;
  if (bytes.size() > kBufferSize - buffered) {
    FlushPrinter();
    if (failed) return;
    if (bytes.size() >= kBufferSize) {
      Deliver(bytes.data(), bytes.size());
      return;
    }
  }
  std::memcpy(buffer + buffered, bytes.data(), bytes.size());
  buffered += bytes.size();
}

void PrinterWrite(char byte) {
  if (buffered < kBufferSize && !failed && PendingIoError() == 0) {
    buffer[buffered++] = byte;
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
  PrinterWriteRight(DecimalText(value).View(), width);
}

void FlushPrinter() {
  if (buffered == 0) return;
  size_t n = buffered;
  buffered = 0;
  if (!failed) Deliver(buffer, n);
}

void ClosePrinter() {
  if (!device_open) return;
  FlushPrinter();
  device_open = false;
  int error = CurrentEnv()->ClosePrinterDevice();
  if (error != 0) RaiseIoError(error);
}

size_t PrinterDeviceWrites() { return device_writes; }

}  // namespace platform
