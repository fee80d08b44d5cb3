// The Windows spooler's printers (print_job.h): a raw job hands the
// printer the bytes through the spooler's RAW datatype; a rendered one
// draws each sheet on a printer device context (windows_sheet_painter.h).
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cwctype>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/print_job.h"
#include "platform/windows_error.h"
#include "platform/windows_sheet_painter.h"
#include "platform/windows_text.h"
#include "printout/interpreter.h"
#include "printout/paper.h"

namespace platform {
namespace {

int LastErrno() { return ErrnoOfWindowsError(GetLastError()); }

std::string Utf8Of(const wchar_t* wide) { return wide == nullptr ? std::string() : Utf8Text(wide, wcslen(wide)); }

// The printers Windows knows here and on the connections to print servers,
// in the order of their names, for the words that say which there are.
std::vector<std::string> PrinterNames() {
  const DWORD where = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  DWORD needed = 0;
  DWORD count = 0;
  EnumPrintersW(where, nullptr, 4, nullptr, 0, &needed, &count);
  std::vector<std::string> names;
  if (needed == 0) return names;
  std::vector<BYTE> buffer(needed);
  if (!EnumPrintersW(where, nullptr, 4, buffer.data(), needed, &needed, &count)) return names;
  const auto* printers = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) names.push_back(Utf8Of(printers[i].pPrinterName));
  std::sort(names.begin(), names.end());
  return names;
}

// "no such printer" (or "no default printer") and the printers there are.
std::string WhyNone(std::string_view missing) {
  const std::vector<std::string> names = PrinterNames();
  if (names.empty()) return "no printers are set up";
  std::string why(missing);
  why += "; printers: ";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) why += ", ";
    why += names[i];
  }
  return why;
}

// The printer `name` stands for: itself, or "" the default printer's
// name. Empty, with `why` said, when there is no default.
std::wstring PrinterNamed(std::string_view name, int& error, std::string& why) {
  if (!name.empty()) return WideText(name);
  DWORD size = 0;
  GetDefaultPrinterW(nullptr, &size);
  std::wstring printer(size > 0 ? size : 1, L'\0');
  if (size == 0 || !GetDefaultPrinterW(printer.data(), &size)) {
    why = WhyNone("no default printer");
    error = ENODEV;
    return {};
  }
  printer.resize(wcslen(printer.c_str()));
  return printer;
}

// Opens the printer for a job or a look at its state: 0, or the error with
// `why` in words.
int OpenNamedPrinter(const std::wstring& printer, HANDLE& handle, std::string& why) {
  std::wstring name = printer;
  if (OpenPrinterW(name.data(), &handle, nullptr)) return 0;
  const DWORD error = GetLastError();
  if (error == ERROR_INVALID_PRINTER_NAME || error == ERROR_INVALID_NAME || error == ERROR_FILE_NOT_FOUND) {
    why = WhyNone("no such printer");
    return ENODEV;
  }
  return ErrnoOfWindowsError(error);
}

// A printer that is being removed, or that the spooler itself calls not
// available, takes no job; one paused or off line still takes it and
// prints it later, as the user expects of Windows.
int CheckState(HANDLE printer, std::string& why) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed == 0) return 0;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return 0;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  if ((info->Status & (PRINTER_STATUS_PENDING_DELETION | PRINTER_STATUS_NOT_AVAILABLE)) != 0) {
    why = "the printer is not accepting jobs";
    return EIO;
  }
  return 0;
}

// The bytes as they are, control codes and all, as the port of a DOS PC
// took them.
class RawJob : public PrintJob {
 public:
  explicit RawJob(HANDLE printer) : printer_(printer) {}
  ~RawJob() override {
    if (printer_ == nullptr) return;
    // Ended without Finish: what was written is no whole printout.
    AbortPrinter(printer_);
    ClosePrinter(printer_);
  }

  int Start(std::string_view title) {
    std::wstring document = WideText(title);
    wchar_t datatype[] = L"RAW";
    DOC_INFO_1W job{document.data(), nullptr, datatype};
    if (StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&job)) == 0) return Failed("the spooler refused the job");
    return 0;
  }

  int Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
      DWORD put = 0;
      if (!WritePrinter(printer_, const_cast<char*>(bytes.data()), chunk, &put)) {
        return Failed("the spooler refused the printout");
      }
      if (put == 0) {
        failure_ = "the spooler took none of the printout";
        return EIO;
      }
      bytes.remove_prefix(put);
    }
    return 0;
  }

  int Finish() override {
    int error = 0;
    if (!EndDocPrinter(printer_)) error = Failed("the spooler could not end the job");
    ClosePrinter(printer_);
    printer_ = nullptr;
    return error;
  }

  const std::string& Failure() const override { return failure_; }

 private:
  int Failed(std::string_view what) {
    const int error = LastErrno();
    failure_ = what;
    return error;
  }

  HANDLE printer_;
  std::string failure_;
};

// The printer stream drawn as it comes out of a dot-matrix printer on
// fanfold paper, each sheet a page of the printer's own, handed to the
// spooler as soon as it is drawn.
class RenderedJob : public PrintJob {
 public:
  RenderedJob(HDC printer, text::CodePage codePage)
      : printer_(printer),
        sheets_(printer, paper_),
        interpreter_(paper_, printout::PrintHead::kNinePin, sheets_, codePage) {}
  ~RenderedJob() override {
    if (printer_ == nullptr) return;
    // Ended without Finish: what was drawn is no whole printout.
    AbortDoc(printer_);
    DeleteDC(printer_);
  }

  int Start(std::string_view title) {
    const std::wstring document = WideText(title);
    DOCINFOW job{};
    job.cbSize = sizeof job;
    job.lpszDocName = document.c_str();
    if (StartDocW(printer_, &job) <= 0) {
      const int error = LastErrno();
      failure_ = "the spooler refused the job";
      DeleteDC(printer_);
      printer_ = nullptr;
      return error;
    }
    return 0;
  }

  int Write(std::string_view bytes) override {
    if (!sheets_.Failed()) interpreter_.Feed(bytes);
    return sheets_.Failed() ? SheetsFailure() : 0;
  }

  int Finish() override {
    interpreter_.Finish();
    int error = sheets_.Finish();
    if (error != 0) {
      SheetsFailure();
      AbortDoc(printer_);
    } else if (EndDoc(printer_) <= 0) {
      error = LastErrno();
      failure_ = "the spooler could not end the job";
    }
    DeleteDC(printer_);
    printer_ = nullptr;
    return error;
  }

  const std::string& Failure() const override { return failure_; }

 private:
  int SheetsFailure() {
    failure_ = sheets_.Failure();
    return sheets_.Finish();
  }

  HDC printer_;
  const printout::Paper paper_ = printout::FanfoldPaper();
  GdiSheets sheets_;
  printout::StreamInterpreter interpreter_;
  std::string failure_;
};

}  // namespace

int CheckPrinter(std::string_view name, std::string& why) {
  int error = 0;
  const std::wstring printer = PrinterNamed(name, error, why);
  if (printer.empty()) return error != 0 ? error : ENODEV;
  HANDLE handle = nullptr;
  if (const int opened = OpenNamedPrinter(printer, handle, why); opened != 0) return opened;
  const int state = CheckState(handle, why);
  ClosePrinter(handle);
  return state;
}

std::unique_ptr<PrintJob> StartPrintJob(std::string_view name, JobKind kind, text::CodePage codePage,
                                        std::string_view title, int& error, std::string& why) {
  error = 0;
  const std::wstring printer = PrinterNamed(name, error, why);
  if (printer.empty()) {
    if (error == 0) error = ENODEV;
    return nullptr;
  }
  HANDLE handle = nullptr;
  if ((error = OpenNamedPrinter(printer, handle, why)) != 0) return nullptr;
  if (kind == JobKind::kRendered) {
    // The printer was there; its device context is the drawing's.
    ClosePrinter(handle);
    const HDC dc = CreateDCW(L"WINSPOOL", printer.c_str(), nullptr, nullptr);
    if (dc == nullptr) {
      error = LastErrno();
      why = "the printer's driver could not be loaded";
      return nullptr;
    }
    auto job = std::make_unique<RenderedJob>(dc, codePage);
    if ((error = job->Start(title)) != 0) {
      why = job->Failure();
      return nullptr;
    }
    return job;
  }
  auto job = std::make_unique<RawJob>(handle);
  if ((error = job->Start(title)) != 0) {
    why = job->Failure();
    return nullptr;
  }
  return job;
}

}  // namespace platform
