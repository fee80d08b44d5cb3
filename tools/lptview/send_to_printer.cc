/*
 * Hands a stream to a platform print job in pieces and turns the first failure into one line of
 * text. SendToPrinter starts the job, writes the pieces in order and then finishes it; only when
 * all three steps succeed is the result empty.
 */
#include "tools/lptview/send_to_printer.h"

#include <cstring>
#include <memory>

#include "platform/print_job.h"

namespace lptview {

namespace {

// The pieces the job takes the stream in: one sheet's worth and more, so
// that sheets go out as they are drawn.
constexpr size_t kPiece = 64 * 1024;

std::string CannotPrint(const std::string& input, const std::string& printer, int error, const std::string& why) {
  std::string line = "cannot print ";
  line += input.empty() ? "standard input" : input;
  line += printer.empty() ? " to the default printer (" : " to printer:" + printer + " (";
  // The job's own explanation goes before the system's text for the error number.
  line += why.empty() ? std::strerror(error) : why;
  line += ")";
  return line;
}

}  // namespace

std::string SendToPrinter(std::string_view stream, const std::string& printer, bool raw, text::CodePage codePage,
                          const std::string& input) {
  const std::string title = "lptview " + (input.empty() ? std::string("standard input") : input);
  int error = 0;
  std::string why;
  const std::unique_ptr<platform::PrintJob> job = platform::StartPrintJob(
      printer, raw ? platform::JobKind::kRaw : platform::JobKind::kRendered, codePage, title, error, why);
  if (job == nullptr) return CannotPrint(input, printer, error, why);
  // 150000 bytes go out as 65536, 65536 and 18928; an empty stream writes nothing, but its job is
  // still finished.
  while (!stream.empty()) {
    const std::string_view piece = stream.substr(0, kPiece);
    if ((error = job->Write(piece)) != 0) return CannotPrint(input, printer, error, job->Failure());
    stream.remove_prefix(piece.size());
  }
  if ((error = job->Finish()) != 0) return CannotPrint(input, printer, error, job->Failure());
  return {};
}

}  // namespace lptview
