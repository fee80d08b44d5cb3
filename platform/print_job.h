// The machine's printers: jobs for a printer the system knows by name (the
// Windows spooler, CUPS), for the programs' printer device (printer:NAME,
// raw:NAME) and for lptview --print.
//
// A rendered job draws the printer stream page by page as it comes out of
// an Epson-compatible dot-matrix printer (the interpreter of printout/),
// each sheet sent as soon as it is finished, so that any printer the system
// knows prints it; a raw job hands the printer the bytes as they are, for a
// printer that speaks the control codes itself.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "text/code_page.h"

namespace platform {

enum class JobKind {
  kRendered,  // drawn page by page as the page looks
  kRaw,       // the bytes as they are
};

// Checks, without starting a job, that the printer `name` ("" the system's
// default printer) exists and takes jobs. 0, or an error number with `why`
// in the words of "cannot print to printer:NAME (WHY)": "no such printer;
// printers: Office Laser, PDF", "no default printer; printers: ...", "no
// printers are set up", "the printer is not accepting jobs".
int CheckPrinter(std::string_view name, std::string& why);

class PrintJob {
 public:
  virtual ~PrintJob() = default;
  // The printer stream's bytes, in any pieces. 0, or an error number with
  // Failure() saying why.
  virtual int Write(std::string_view bytes) = 0;
  // Ends the job: the last sheet drawn, the job handed to the spooler. 0, or
  // an error number with Failure() saying why.
  virtual int Finish() = 0;
  virtual const std::string& Failure() const = 0;
};

// Starts one job named `title` on the printer `name` ("" the default one);
// a rendered job draws the printable bytes in `codePage`.
// nullptr when it cannot, with `error` and `why` set as CheckPrinter sets
// them.
std::unique_ptr<PrintJob> StartPrintJob(std::string_view name, JobKind kind, text::CodePage codePage,
                                        std::string_view title, int& error, std::string& why);

}  // namespace platform
