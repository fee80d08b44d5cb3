#include "store/fatal_report.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "dos/console.h"
#include "platform/path.h"
#include "platform/env.h"
#include "dos/io_error.h"
#include "dos/keyboard.h"
#include "dos/speaker.h"
#include "dos/system.h"
#include "store/framed_window.h"
#include "store/record_file.h"
#include "store/status.h"
#include "store/store_codes.h"
#include "text/decimal_text.h"

namespace store {
namespace {

constexpr std::string_view kTitle = "Record Store Error";
constexpr int kFatalExitCode = 1;

// The box is 70 wide; its inner area, two columns inside each side of the
// frame, is columns 7-73, and the code line starts in its second column.
constexpr size_t kCodeLineRoom = (75 - 2) - (5 + 2) + 1 - 1;
constexpr size_t kLongestCodeAndSeparator = 5 + 2;  // "65535: "
static_assert(kLongestCodeAndSeparator + kExplanation.size() <= kCodeLineRoom);
static_assert(kLongestCodeAndSeparator + kNameClashExplanation.size() <= kCodeLineRoom);

// Appends to a fixed buffer; the report must work when memory is short.
class Text {
 public:
  void Add(std::string_view s) {
    size_t n = std::min(s.size(), sizeof buf_ - len_);
    if (n == 0) return;  // an empty view may hold no pointer, which memcpy must not get
    std::memcpy(buf_ + len_, s.data(), n);
    len_ += n;
  }
  void AddNumber(long v) { Add(text::DecimalText(v).View()); }
  // The numbers with the separator between them, as a time or a date.
  void AddJoined(std::initializer_list<long> numbers, std::string_view separator) {
    std::string_view before;
    for (long v : numbers) {
      Add(before);
      AddNumber(v);
      before = separator;
    }
  }
  void Line() { Add("\r\n"); }
  std::string_view View() const { return {buf_, len_}; }
  size_t Size() const { return len_; }

 private:
  char buf_[1024];
  size_t len_ = 0;
};

void ErrorBeep() { platform::Beep(220, 200); }

// Writes RECSTOR.ERR; false when it cannot be created, or when its text
// cannot be written whole or the file closed (a full disk, say): then the
// box must not send the user to a file that holds nothing.
bool WriteErrorFile(std::string_view fileName, int32_t recordNumber, std::string_view explanation) {
  platform::Env* env = platform::CurrentEnv();
  char path[16];
  std::snprintf(path, sizeof path, "%.*s", static_cast<int>(kErrorFileName.size()), kErrorFileName.data());
  int handle = -1;
  if (env->CreateOrReplace(path, &handle) != 0) return false;

  const platform::DateTime now = platform::Now();
  Text text;
  text.Add("Record Store Fatal Error generated at  ");
  text.AddJoined({now.Hour, now.Minute, now.Second}, ":");
  text.Add(" ");
  text.AddJoined({now.Month, now.Day, now.Year}, "/");
  text.Line();
  text.Line();
  text.Add("Error ");
  text.AddNumber(StoreIoCode());
  text.Add(explanation);
  text.Line();
  text.Line();
  if (!fileName.empty()) {
    text.Add("File: ");
    text.Add(fileName);
    text.Line();
    text.Add("Record: ");
    text.AddNumber(recordNumber);
    text.Line();
  }
  size_t done = 0;
  const int written = env->WriteAt(handle, 0, text.View().data(), text.Size(), &done);
  const int closed = env->Close(handle);
  return written == 0 && done == text.Size() && closed == 0;
}

// What the user does next, by the code, for the one-line report; DIR
// stands for the stock files' directory.
std::string_view NextStep(uint16_t code) {
  switch (code) {
    case kReadShort:
    case kRecordLengthMismatch:
    case kPageLengthMismatch:
    case kPageItemCountTooLarge:
    case kTreeTooDeep:
    case kPageNumberOutOfRange:
    case kPageBeyondEnd:
    case kKeyLengthTooLarge:
      return "stockdb check DIR names the damage; stockdb rebuild DIR writes damaged indexes anew";
    case kNameClash:
      return "keep one of the files whose names differ only in case (stockdb info DIR names them)";
    case kWriteShort:
      return "free disk space in DIR and run again";
    case kOutOfMemory:
      return "free memory and run again";
    case kRecordTooLong:
    case kRecordTooShort:
    case kKeyTooLong:
      return "this is a fault of the program itself: report it";
    default:
      return "see to the file named, in DIR, and run again";
  }
}

// `text` with every DIR replaced by `directory`.
void AddWithDirectory(Text& line, std::string_view text, std::string_view directory) {
  for (size_t at; (at = text.find("DIR")) != std::string_view::npos; text.remove_prefix(at + 3)) {
    line.Add(text.substr(0, at));
    line.Add(directory);
  }
  line.Add(text);
}

// The printer as the user set it: the machine's words for it, or the
// setting itself where the machine has none.
void AddPrinter(Text& line) {
  platform::Env* env = platform::CurrentEnv();
  if (const std::string described = env->PrinterDescription(); !described.empty()) {
    line.Add(described);
    return;
  }
  const char* setting = env->Setting("STOCK_LPT1");
  if (setting == nullptr || setting[0] == '\0') {
    line.Add("LPT1.PRN in the directory the program started in (STOCK_LPT1 is unset)");
  } else {
    line.Add("STOCK_LPT1=");
    line.Add(setting);
  }
}

// One line on standard error says what the box and RECSTOR.ERR say, where
// the report is, and what to do next: with no terminal (cron, a script, a
// pipe) it is all there is, and at a terminal the box names neither the
// report's directory nor the next step. A printer's failure comes first,
// and that the database is not at fault, as the box's explanation
// (damage or mismatch) would send the user to the wrong place. At a
// terminal the line waits until the screen is put away (Notice).
void SayInOneLine(std::string_view fileName, int32_t recordNumber, bool written, int printerError) {
  const uint16_t code = StoreIoCode();
  const std::string directory = platform::CurrentDirectory();
  // The stock files' place: the directory, or the disk image a drive stands for.
  const std::string database = platform::DataLocation();
  const std::string report = platform::JoinPath(directory, kErrorFileName);
  Text line;
  if (printerError != 0) {
    line.Add("cannot print to ");
    AddPrinter(line);
    line.Add(" (");
    const std::string why = platform::CurrentEnv()->PrinterFailure();
    line.Add(why.empty() ? std::string_view(std::strerror(printerError)) : std::string_view(why));
    line.Add("); the database is not at fault.");
    line.Add(written ? " The report is in " : " The report could not be written in ");
    line.Add(report);
    line.Add(" (store error ");
    line.AddNumber(code);
    if (!fileName.empty()) {
      line.Add(" on ");
      line.Add(fileName);
      line.Add(", record ");
      line.AddNumber(recordNumber);
    }
    // Unset, there is no setting to correct: the printer is the one the
    // system stands for it, and naming one is the way out.
    const char* setting = platform::CurrentEnv()->Setting("STOCK_LPT1");
    line.Add(setting == nullptr || setting[0] == '\0'
                 ? "). Next: name the printer in STOCK_LPT1 (printer:NAME, raw:NAME or a file), and run again"
                 : "). Next: correct STOCK_LPT1, or the printer it names, and run again");
    platform::Notice(line.View());
    return;
  }
  line.Add("store error ");
  line.AddNumber(code);
  if (code < kReadShort) {
    line.Add(" (");
    line.Add(std::strerror(code));
    line.Add(")");
  }
  if (!fileName.empty()) {
    line.Add(" on ");
    line.Add(fileName);
    line.Add(", record ");
    line.AddNumber(recordNumber);
  }
  line.Add(": ");
  line.Add(ExplanationOf(code));
  line.Add(written ? " The report is in " : " The report could not be written in ");
  line.Add(report);
  line.Add(". Next: ");
  AddWithDirectory(line, NextStep(code), database);
  platform::Notice(line.View());
}

}  // namespace

std::string_view ExplanationOf(uint16_t code) {
  return code == kNameClash ? kNameClashExplanation : kExplanation;
}

void ReportFatalStoreError(std::string_view fileName, int32_t recordNumber) {
  // The step failed because of the printer when the error it took was the
  // printer's: asked before the pending error is cleared below.
  const platform::TakenIoError taken = platform::LastTakenIoError();
  const int printerError =
      taken.Device == platform::IoDevice::kPrinter && StoreIoCode() == internal::StoreCodeOf(taken.Error) ? taken.Error
                                                                                                           : 0;
  // The report itself must be seen: an I/O error still pending (a printer
  // failure behind a damaged index, say) must not swallow its output.
  platform::TakeIoError();
  ErrorBeep();

  Text explanation;
  explanation.Add(": ");
  explanation.Add(ExplanationOf(StoreIoCode()));
  const bool written = WriteErrorFile(fileName, recordNumber, explanation.View());
  SayInOneLine(fileName, recordNumber, written, printerError);

  Text info;
  if (written) {
    info.Add("See ");
    info.Add(kErrorFileName);
    info.Add(" for more information");
  } else {
    info.Add("Could not create error file ");
    info.Add(kErrorFileName);
  }

  FramedWindow window;
  MakeWindow(window, kTitle, CentredBox(70, 5), platform::kWhite, platform::kBlack, platform::kWhite);
  platform::GotoXY(2, 2);
  platform::WriteInt(StoreIoCode());
  platform::Write(explanation.View());
  platform::GotoXY(CentreColumn(static_cast<int16_t>(info.Size()), 1,
                                static_cast<int16_t>(window.Inner.Right - window.Inner.Left)),
                   4);
  platform::Write(info.View());

  platform::ReadKey();  // any key, or the end of input

  platform::Window(1, 1, platform::kScreenColumns, platform::kScreenRows);
  platform::GotoXY(1, 24);
  platform::LowVideo();
  platform::ClrEol();
  platform::EndProcess(kFatalExitCode);
}

}  // namespace store
