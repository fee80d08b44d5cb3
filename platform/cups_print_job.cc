// The machine's printers on Linux: the queues of CUPS, through libcups, the
// spooler's own client library (the one lp is built on), so that a queue is
// found, checked and printed to as lp would, the server the user's
// settings name (CUPS_SERVER, client.conf) included.
#include <cups/cups.h>

#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "base/status.h"
#include "platform/print_job.h"
#include "printout/byte_sink.h"
#include "printout/cairo_pdf_sheets.h"
#include "printout/interpreter.h"
#include "printout/paper.h"

namespace platform {
namespace {

// The printer the job goes to: `name`, or the default one for "".
struct Destination {
  Destination() = default;
  Destination(const Destination&) = delete;
  Destination& operator=(const Destination&) = delete;
  ~Destination() {
    if (Dest != nullptr) cupsFreeDests(1, Dest);
  }
  cups_dest_t* Dest = nullptr;
};

// The names of every printer the spooler knows, for a line that says which
// there are: "printers: Office Laser, PDF"; "" for none, and for a spooler
// that did not answer (SpoolerUnreachable).
std::string PrintersThere() {
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  std::string names;
  for (int i = 0; i < count; ++i) {
    if (dests[i].instance != nullptr) continue;  // the user's own settings of a printer listed already
    if (!names.empty()) names += ", ";
    names += dests[i].name;
  }
  cupsFreeDests(count, dests);
  return names.empty() ? std::string() : "printers: " + names;
}

// The last question found no spooler there: it is not running, or not
// where the settings say. A missing printer alone is no such failure.
bool SpoolerUnreachable() { return cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE; }

// Finds the printer and checks it takes jobs: 0, or an error number with
// `why` filled.
int FindPrinter(std::string_view name, Destination& found, std::string& why) {
  const std::string wanted(name);
  found.Dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, wanted.empty() ? nullptr : wanted.c_str(), nullptr);
  if (found.Dest == nullptr) {
    const std::string printers = PrintersThere();
    if (printers.empty() && SpoolerUnreachable()) {
      why = std::string("the print spooler does not answer at ") + cupsServer();
      return EIO;
    }
    if (printers.empty()) {
      why = "no printers are set up";
    } else {
      why = (wanted.empty() ? "no default printer; " : "no such printer; ") + printers;
    }
    return ENODEV;
  }
  const char* accepting =
      cupsGetOption("printer-is-accepting-jobs", found.Dest->num_options, found.Dest->options);
  if (accepting != nullptr && std::string_view(accepting) == "false") {
    why = "the printer is not accepting jobs";
    return EIO;
  }
  return 0;
}

// A job whose one document is written as the printer stream arrives: the
// bytes themselves for a raw job, a PDF for a rendered one (RenderedJob).
class CupsJob : public PrintJob {
 public:
  CupsJob(std::string printer, int id) : printer_(std::move(printer)), id_(id) {}
  ~CupsJob() override {
    // A job never finished (the program ended in the middle) is no job.
    if (!finished_) cupsCancelJob2(CUPS_HTTP_DEFAULT, printer_.c_str(), id_, 0);
  }

  int Write(std::string_view bytes) override { return Send(bytes); }

  int Finish() override {
    if (finished_) return error_;
    if (error_ != 0) return Finished(error_);
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, printer_.c_str()) != IPP_STATUS_OK) {
      return Failed(std::string("the spooler did not take the job: ") + cupsLastErrorString());
    }
    return Finished(0);
  }

  const std::string& Failure() const override { return failure_; }

 protected:
  // The document's bytes to the spooler: 0, or the error of the job.
  int Send(std::string_view bytes) {
    if (error_ != 0) return error_;
    if (bytes.empty()) return 0;
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) {
      // A connection that broke leaves no answer of the spooler's to name.
      std::string why = "the spooler took no more of the job";
      if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) why += std::string(": ") + cupsLastErrorString();
      return Failed(std::move(why));
    }
    return 0;
  }

  int Error() const { return error_; }
  void Abandon() {
    if (error_ == 0) error_ = ECANCELED;
  }

  int Failed(std::string why) {
    failure_ = std::move(why);
    error_ = EIO;
    return error_;
  }

 private:
  int Finished(int error) {
    finished_ = error == 0;
    if (!finished_) {
      cupsCancelJob2(CUPS_HTTP_DEFAULT, printer_.c_str(), id_, 0);
      finished_ = true;
    }
    return error;
  }

  std::string printer_;
  int id_;
  int error_ = 0;
  bool finished_ = false;
  std::string failure_;
};

// The stream drawn as the dot-matrix printer would print it on fanfold
// paper, each sheet a page of the job's PDF as soon as it is ejected: the
// document goes to the spooler while the report is still printing, and only
// the sheet being filled is held.
class RenderedJob : public CupsJob {
 public:
  RenderedJob(std::string printer, int id, text::CodePage codePage)
      : CupsJob(std::move(printer), id),
        document_(*this),
        paper_(printout::FanfoldPaper()),
        sheets_(paper_, document_, kCreator),
        interpreter_(paper_, printout::PrintHead::kNinePin, sheets_, codePage) {}
  // A job given up before its end: what cairo still writes as it goes is
  // not sent.
  ~RenderedJob() override { Abandon(); }

  int Write(std::string_view bytes) override {
    if (const int error = Error(); error != 0) return error;
    interpreter_.Feed(bytes);
    return Error();
  }

  int Finish() override {
    if (!drawn_) {
      drawn_ = true;
      interpreter_.Finish();
      const base::Status drawn = sheets_.Finish();
      // A write that failed has said why already.
      if (!drawn.IsOk() && Error() == 0) Failed("the pages could not be drawn: " + drawn.ToString());
    }
    return CupsJob::Finish();
  }

 private:
  static constexpr std::string_view kCreator = "stock reports";

  // cairo's PDF, as it comes, into the job's document.
  class Document : public printout::ByteSink {
   public:
    explicit Document(RenderedJob& job) : job_(job) {}
    base::Status Write(std::string_view bytes) override {
      if (job_.Send(bytes) != 0) return base::Status::System(EIO, "send the job");
      return base::Status::Ok();
    }

   private:
    RenderedJob& job_;
  };

  Document document_;
  printout::Paper paper_;
  printout::CairoPdfSheets sheets_;
  printout::StreamInterpreter interpreter_;
  bool drawn_ = false;
};

}  // namespace

int CheckPrinter(std::string_view name, std::string& why) {
  Destination found;
  return FindPrinter(name, found, why);
}

std::unique_ptr<PrintJob> StartPrintJob(std::string_view name, JobKind kind, text::CodePage codePage,
                                        std::string_view title, int& error, std::string& why) {
  Destination found;
  error = FindPrinter(name, found, why);
  if (error != 0) return nullptr;
  const std::string printer = found.Dest->name;
  const std::string jobTitle(title);
  const int id = cupsCreateJob(CUPS_HTTP_DEFAULT, printer.c_str(), jobTitle.c_str(), 0, nullptr);
  if (id == 0) {
    error = EIO;
    why = std::string("the spooler refused the job: ") + cupsLastErrorString();
    return nullptr;
  }
  // Made before the document starts, so that a job that cannot start one
  // is cancelled as the job goes.
  std::unique_ptr<PrintJob> job;
  if (kind == JobKind::kRendered) {
    job = std::make_unique<RenderedJob>(printer, id, codePage);
  } else {
    job = std::make_unique<CupsJob>(printer, id);
  }
  const char* format = kind == JobKind::kRendered ? CUPS_FORMAT_PDF : CUPS_FORMAT_RAW;
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, printer.c_str(), id, jobTitle.c_str(), format, 1) !=
      HTTP_STATUS_CONTINUE) {
    error = EIO;
    why = std::string("the spooler refused the job: ") + cupsLastErrorString();
    return nullptr;
  }
  return job;
}

}  // namespace platform
