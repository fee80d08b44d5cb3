// The real machine on Windows: the Win32 calls behind the Env interface.
//
// Files are the installed FileSystem's (file_table.h; windows_file_system.cc
// on this machine), as on every machine. The PC has drives of its own
// (OwnDrive), each entered at its current directory as DOS did.
// The screen and the keys are the console's (windows_console.h: the
// screen in cells, never escape sequences) or, in a batch run, standard
// output and the bytes of standard input. The printer
// device, the console state and the buffered keyboard bytes belong to the
// one WindowsEnv of the process.
#pragma once

#include <windows.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "platform/file_table.h"
#include "platform/print_job.h"

namespace platform {

class WindowsEnv : public FileTableEnv {
 public:
  WindowsEnv();

  // STOCK_LPT1: "printer:NAME" is a job for that Windows printer, drawn
  // page by page ("printer:" alone, or the setting unset or empty, the
  // default printer); "raw:NAME" a job of the bytes as they are (the
  // spooler's RAW datatype; "raw:" the default printer); "|command" pipes
  // to cmd.exe /c command; any other value is a file or a device. A name
  // Windows reserves for a device (LPT1, PRN, COM2:, NUL, "LPT1.PRN", in
  // any directory and any case) is that device, and "\\server\printer" a
  // shared printer: opened as they exist, never created as files.
  int CheckPrinterDevice(const std::string& directory) override;
  int OpenPrinterDevice(const std::string& directory, const std::string& jobTitle) override;
  int WritePrinterDevice(const void* bytes, size_t n) override;
  int ClosePrinterDevice() override;
  bool PrinterIsFile() override { return printerIsFile_; }
  std::string PrinterDescription() override { return printerDescription_; }
  std::string PrinterFailure() override { return printerFailure_; }

  int ReadInputByte() override;
  bool InputIsTerminal() override { return inputIsConsole_; }

  bool OutputIsTerminal() override { return outputIsConsole_; }
  void WriteTerminal(const char* bytes, size_t n) override;
  void WriteErrorOutput(const char* bytes, size_t n) override;
  void SetRawInput(bool raw) override;
  // A console is drawn in cells (windows_console.h).
  bool OutputTakesCells() override { return outputIsConsole_; }
  void DrawScreenRows(int firstRow, int count, const Cell* rows) override;
  void PlaceScreenCursor(int x, int y) override;
  void LeaveScreen(int lastRow) override;

  // Beep sounds and waits in one call: a tone is held until the wait that
  // follows it.
  void ToneOn(int hz) override { toneHz_ = hz; }
  void ToneOff() override { toneHz_ = 0; }
  void WaitMilliseconds(int ms) override;

  DateTime Now() override;
  std::string OwnDrive(char letter) override;
  size_t FreeMemory() override;
  const char* Setting(const char* name) override;
  // The console put back; a console that is the program's own window
  // (started by a double click) waits for a key first, so that the last
  // screen is read before the window closes.
  [[noreturn]] void Exit(int code) override;

 private:
  // What STOCK_LPT1 names, read again at each check and open.
  enum class PrinterForm { kFile, kDevice, kCommand, kJob };
  struct PrinterTarget {
    PrinterForm Form = PrinterForm::kFile;
    // The file's path (a relative one in the directory given), the device,
    // the command, or the printer's name ("" the default printer).
    std::string Name;
    JobKind Kind = JobKind::kRendered;
    bool Unset = false;
  };
  PrinterTarget ReadPrinterSetting(const std::string& directory);
  int CheckPrinterFile(const std::string& path);
  int OpenPrinterPipe(const char* command, const std::string& directory);

  bool inputIsConsole_;
  bool outputIsConsole_;
  int toneHz_ = 0;

  // The printer: a file or device, a pipe to a command, or a spooler job.
  std::string printerSetting_;  // STOCK_LPT1 as the last check or open read it
  std::string printerDescription_ = "the default printer (STOCK_LPT1 is unset)";
  std::string printerFailure_;
  HANDLE printerFile_ = INVALID_HANDLE_VALUE;
  HANDLE printerChild_ = nullptr;
  // The printing command's end of its pipe, as the command holds it (not
  // ours to close): for counting what it left unread.
  HANDLE printerChildInput_ = nullptr;
  std::unique_ptr<PrintJob> job_;
  bool printerIsFile_ = false;

  // Settings as UTF-8, read once each: the values handed out stay put.
  std::map<std::string, std::string> settings_;

  unsigned char input_[256];
  size_t inputNext_ = 0;
  size_t inputEnd_ = 0;
  bool inputEnded_ = false;
};

}  // namespace platform
