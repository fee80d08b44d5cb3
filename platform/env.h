// The machine, as the programs see it.
//
// Everything the store and the programs need from the operating system goes
// through one Env: files and directories, the printer device, the keyboard
// bytes, the terminal or console, the speaker, the clock, memory, settings
// and the end of the process. What the programs make of them (which drive
// letter stands for what, a disk image as a drive, where the database is)
// is theirs (stock/data_drive.h), over these calls. NewMachineEnv's is the
// real one; tests install a fake (usually an EnvWrapper around the real one
// that overrides the one call the test cares about).
//
// Error numbers are errno values: 0 means success. Nothing here consults the
// pending I/O error (dos/io_error.h); the modules above the Env do that.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/status.h"
#include "platform/cell.h"
#include "platform/file_view.h"

namespace platform {

struct DateTime {
  int Year = 0;    // four digits
  int Month = 0;   // 1..12
  int Day = 0;     // 1..31
  int Hour = 0;    // 0..23
  int Minute = 0;  // 0..59
  int Second = 0;  // 0..59
};

// What tells that another program wrote an open file: its size and when
// its bytes last changed (nanoseconds since 1970, as finely as the machine
// keeps it). Two equal stamps taken a while apart: nobody wrote the file
// between them, as far as the machine can tell.
struct FileStamp {
  int64_t Size = 0;
  int64_t Modified = 0;
  bool operator==(const FileStamp&) const = default;
};

class Env {
 public:
  virtual ~Env() = default;

  // --- Files. A handle is a small non-negative number owned by the Env.

  // Stock files are named as under DOS, without case (dos_name.h): the
  // exact name when it exists, else the one name equal to it but for case;
  // several such names and no exact one fail with kNameNotUnique (dos_name.h:
  // ENOTUNIQ on Linux).
  //
  // Opens an existing file for reading and writing, or for reading only
  // where it may not be written (a read-only copy or mount). Never creates
  // one.
  virtual int OpenExisting(const char* path, int* handle) = 0;
  // Creates a file that does not exist yet, for reading and writing. A file
  // of that name, in any case, that exists (even one that cannot be opened)
  // is left as it is and the call fails with EEXIST.
  virtual int CreateNew(const char* path, int* handle) = 0;
  // Creates a file for writing, replacing (truncating) one of that name.
  // The path is taken as written.
  virtual int CreateOrReplace(const char* path, int* handle) = 0;
  // Opens an existing regular file for reading only, the path taken as
  // written: what a disk image is read through, never written. EISDIR for
  // a directory, ENODEV for anything else that is no regular file (a
  // device, a pipe). An Env without read-only files opens as OpenExisting.
  virtual int OpenForReading(const char* path, int* handle) { return OpenExisting(path, handle); }
  // Size of the open file in bytes.
  virtual int FileSize(int handle, int64_t* size) = 0;
  // The open file's stamp now, whatever name it has meanwhile: one look at
  // the file, no read. ENOSYS where the machine cannot tell (a fake's files
  // in memory). A file in a disk image has the image's stamp: a write into
  // the image is the one change the machine sees.
  virtual int StampOfFile(int handle, FileStamp* stamp) { return ENOSYS; }
  // Reads up to n bytes at offset; *done is how many arrived (0 at the end).
  virtual int ReadAt(int handle, int64_t offset, void* buf, size_t n, size_t* done) = 0;
  // The open file's bytes as the machine has them mapped, from its first
  // byte, for a reader that copies many records out of the file: valid
  // until the file is closed, and what ReadAt would read for any range
  // inside it. A copy from it (CopyFromView) that fails, outside the view or
  // once the file shrank under it, is read with ReadAt instead, which then
  // reads the file as it now is. An empty view where there is none (a file
  // that could not be mapped, a fake's files, a system that reads files with
  // their own reads): every read goes to ReadAt. A wrapper that keeps files
  // of its own answers for their handles itself.
  virtual FileView MappedView(int handle) { return {}; }
  // Writes n bytes at offset; *done is how many were written.
  virtual int WriteAt(int handle, int64_t offset, const void* buf, size_t n, size_t* done) = 0;
  // Closes the handle, which the Env may hand out again: 0, or the error
  // the close met (a write the machine held and could not make).
  virtual int Close(int handle) = 0;

  // --- Printer device "LPT1" (STOCK_LPT1). Unbuffered: dos/printer.h buffers.
  // A relative file name (LPT1.PRN when unset, on Linux) is taken in
  // `directory`, and a printing command runs there ("" the current one): the
  // directory the program started in, whichever drive it has made current
  // since.
  //
  // At start the printer is only checked: that the file can be written (the
  // directory there, a file there writable, no directory in its place), the
  // device or the printer there and taking jobs. Nothing is created,
  // truncated or started, so that a run that prints nothing leaves the last
  // printout as it was and sends no job. 0, or an error number.
  virtual int CheckPrinterDevice(const std::string& directory) = 0;
  // Opens the device when the first byte is printed: the file created or
  // truncated, the command started, the job begun, named `jobTitle` (the
  // program and the database).
  virtual int OpenPrinterDevice(const std::string& directory, const std::string& jobTitle) = 0;
  // Writes all n bytes or fails with an error number.
  virtual int WritePrinterDevice(const void* bytes, size_t n) = 0;
  // Closes the device; for a pipe, waits for the command to end; for a job,
  // sends it.
  virtual int ClosePrinterDevice() = 0;
  // The printer as the user set it, for "cannot print to WHAT (WHY)":
  // "printer:Office", "/dev/usb/lp0", "LPT1.PRN in DIR (STOCK_LPT1 is
  // unset)", "the default printer (STOCK_LPT1 is unset)".
  virtual std::string PrinterDescription() { return {}; }
  // Why the last check, open, write or close of the printer failed, in the
  // words of "cannot print to WHAT (WHY)" ("no such printer; printers:
  // Office Laser, PDF", "no such directory: /x"); "" when the error number
  // says it all.
  virtual std::string PrinterFailure() { return {}; }
  // True when the open device is a plain file, which takes its bytes at
  // once; a pipe, a port or a spooler may hold a write for as long as the
  // printer is busy, and the screen is brought up to date before each.
  virtual bool PrinterIsFile() { return false; }

  // --- Keyboard: the bytes typed, one at a time.
  // Next input byte, waiting for it; -1 when input has ended for good.
  virtual int ReadInputByte() = 0;
  // Whether the bytes come from a terminal, where somebody types them.
  virtual bool InputIsTerminal() = 0;

  // --- Terminal output, used by the screen renderer and the bell.
  // Whether standard output is a terminal, where somebody sees the screen.
  virtual bool OutputIsTerminal() = 0;
  // Writes the bytes to standard output as they are, all of them.
  virtual void WriteTerminal(const char* bytes, size_t n) = 0;
  // Standard error: lines for the user or a batch run's log (dos/system.h
  // Notice), never the screen.
  virtual void WriteErrorOutput(const char* bytes, size_t n) = 0;
  // Puts the terminal into key-at-a-time mode without echo (true) or back
  // into the mode it had at start (false). No effect when not a terminal.
  virtual void SetRawInput(bool raw) = 0;

  // --- A console of cells (a Windows console) where a terminal takes
  // escape sequences: the screen renderer hands it the screen's rows as
  // they are, and never calls WriteTerminal. Nothing of it is called unless
  // OutputTakesCells, which is asked once the output is a terminal.
  virtual bool OutputTakesCells() { return false; }
  // Rows firstRow .. firstRow + count - 1 of the screen (0-based), each
  // kScreenColumns cells, one row after another in `rows`, drawn in their
  // characters and colours. The first call clears what the console showed.
  virtual void DrawScreenRows(int firstRow, int count, const Cell* rows) {}
  // The console's cursor on the screen's cell (x, y), 0-based.
  virtual void PlaceScreenCursor(int x, int y) {}
  // The screen stays as drawn, the console's cursor at the start of the row
  // below `lastRow` (-1: a blank screen, the cursor at its top left), its
  // cursor and colours as they were found.
  virtual void LeaveScreen(int lastRow) {}

  // --- Speaker. Whether to sound at all (STOCK_SPEAKER) is dos/speaker.h's
  // decision; the machine sounds and waits as it is told.
  // Starts a tone of `hz` (a terminal's bell, where it has no other sound).
  virtual void ToneOn(int hz) = 0;
  // Ends the tone, if any sounds.
  virtual void ToneOff() = 0;
  // Waits `ms` milliseconds (none for 0 or less), the tone sounding on.
  virtual void WaitMilliseconds(int ms) = 0;

  // --- The clock and the directories.
  // The local date and time now.
  virtual DateTime Now() = 0;
  // Makes the directory at `path` current. A failure, with nothing changed,
  // when there is no directory there that can be entered: kSystem at the
  // step "enter", with the error number.
  virtual base::Status SelectDirectory(const char* path) = 0;
  // The current directory's path; "" when it cannot be told.
  virtual std::string CurrentDirectory() = 0;
  // The names of the directories in the current one that hold a file
  // `name` (found as OpenExisting finds it), in the order of their bytes;
  // empty on a machine without directories.
  virtual std::vector<std::string> DirectoriesHolding(const char* name) { return {}; }
  // The path that makes the machine's own drive `letter` current, at the
  // directory it has current there ("A:" on Windows); "" where the machine
  // has no drives of its own (Linux: a path starts at its one root).
  virtual std::string OwnDrive(char letter) { return {}; }

  // --- The process.
  // Free memory available to the process for the store's buffers.
  virtual size_t FreeMemory() = 0;
  // A setting from the environment; nullptr when unset.
  virtual const char* Setting(const char* name) = 0;
  // Ends the process. Replaceable so that a fuzzer or a test can survive a
  // fatal report (it may throw instead of exiting).
  [[noreturn]] virtual void Exit(int code) = 0;
};

// Forwards every call to another Env; a fake overrides what it needs.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env* target) : target_(target) {}
  Env* Target() const { return target_; }

  int OpenExisting(const char* p, int* h) override { return target_->OpenExisting(p, h); }
  int CreateNew(const char* p, int* h) override { return target_->CreateNew(p, h); }
  int CreateOrReplace(const char* p, int* h) override { return target_->CreateOrReplace(p, h); }
  int OpenForReading(const char* p, int* h) override { return target_->OpenForReading(p, h); }
  int FileSize(int h, int64_t* s) override { return target_->FileSize(h, s); }
  int StampOfFile(int h, FileStamp* s) override { return target_->StampOfFile(h, s); }
  int ReadAt(int h, int64_t o, void* b, size_t n, size_t* d) override {
    return target_->ReadAt(h, o, b, n, d);
  }
  FileView MappedView(int h) override { return target_->MappedView(h); }
  int WriteAt(int h, int64_t o, const void* b, size_t n, size_t* d) override {
    return target_->WriteAt(h, o, b, n, d);
  }
  int Close(int h) override { return target_->Close(h); }
  int CheckPrinterDevice(const std::string& d) override { return target_->CheckPrinterDevice(d); }
  int OpenPrinterDevice(const std::string& d, const std::string& t) override { return target_->OpenPrinterDevice(d, t); }
  int WritePrinterDevice(const void* b, size_t n) override { return target_->WritePrinterDevice(b, n); }
  int ClosePrinterDevice() override { return target_->ClosePrinterDevice(); }
  bool PrinterIsFile() override { return target_->PrinterIsFile(); }
  std::string PrinterDescription() override { return target_->PrinterDescription(); }
  std::string PrinterFailure() override { return target_->PrinterFailure(); }
  int ReadInputByte() override { return target_->ReadInputByte(); }
  bool InputIsTerminal() override { return target_->InputIsTerminal(); }
  bool OutputIsTerminal() override { return target_->OutputIsTerminal(); }
  void WriteTerminal(const char* b, size_t n) override { target_->WriteTerminal(b, n); }
  void WriteErrorOutput(const char* b, size_t n) override { target_->WriteErrorOutput(b, n); }
  void SetRawInput(bool raw) override { target_->SetRawInput(raw); }
  bool OutputTakesCells() override { return target_->OutputTakesCells(); }
  void DrawScreenRows(int f, int n, const Cell* r) override { target_->DrawScreenRows(f, n, r); }
  void PlaceScreenCursor(int x, int y) override { target_->PlaceScreenCursor(x, y); }
  void LeaveScreen(int lastRow) override { target_->LeaveScreen(lastRow); }
  void ToneOn(int hz) override { target_->ToneOn(hz); }
  void ToneOff() override { target_->ToneOff(); }
  void WaitMilliseconds(int ms) override { target_->WaitMilliseconds(ms); }
  DateTime Now() override { return target_->Now(); }
  base::Status SelectDirectory(const char* path) override { return target_->SelectDirectory(path); }
  std::string CurrentDirectory() override { return target_->CurrentDirectory(); }
  std::vector<std::string> DirectoriesHolding(const char* name) override { return target_->DirectoriesHolding(name); }
  std::string OwnDrive(char letter) override { return target_->OwnDrive(letter); }
  size_t FreeMemory() override { return target_->FreeMemory(); }
  const char* Setting(const char* name) override { return target_->Setting(name); }
  [[noreturn]] void Exit(int code) override {
    target_->Exit(code);
    std::abort();  // the compiler does not trust [[noreturn]] through a virtual call
  }

 private:
  Env* target_;
};

// The real machine, made by NewMachineEnv at the first call. One instance
// for the process.
Env* DefaultEnv();

// The machine this build runs on, made once by DefaultEnv: PosixEnv
// (posix_env.cc), or another system's Env in its own file.
Env* NewMachineEnv();

// The Env every platform module uses; DefaultEnv() until replaced.
Env* CurrentEnv();
// Installs env (nullptr restores the default); returns the one it replaced.
Env* SetEnv(Env* env);
// Changes with every SetEnv: what a module read from the machine once (a
// setting asked for per printed item, say) is read again after it changes.
unsigned EnvGeneration();

}  // namespace platform
