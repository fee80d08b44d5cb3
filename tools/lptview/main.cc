// lptview: print preview of a printer stream for an Epson-compatible
// dot-matrix printer, as PDF, PNG or plain text, or the stream printed on a
// printer the system knows.
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "printout/skipped_codes.h"
#include "text/code_page.h"
#include "text/record_code_page.h"
#include "tools/common/tool_start.h"
#include "tools/lptview/input.h"
#include "tools/lptview/input_kind.h"
#include "tools/lptview/lptview_options.h"
#include "tools/lptview/preview.h"
#include "tools/lptview/send_to_printer.h"

int main(int argc, char** argv) {
  lptview::Options options;
  if (const std::optional<int> done = tools::StartTool("lptview", STOCK_VERSION, argc, argv, lptview::ParseCommandLine,
                                                        lptview::UsageText(), &options)) {
    return *done;
  }
#ifdef SIGPIPE
  if (options.Mode == lptview::OutputMode::kPdf && options.Output == "-") {
    // In `lptview --pdf - | lp` a spooler that refuses the job closes the
    // pipe: lptview must then say so and exit 1, not die unheard by SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
  }
#endif
  if (!options.CodePage) {
    // The programs' setting, so that a preview run as their printing
    // command draws the letters they were told the texts are in.
    if (const std::string setting = platform::ToolSetting("STOCK_CODEPAGE"); !setting.empty()) {
      options.CodePage = text::CodePageNumbered(setting);
      if (!options.CodePage) {
        std::fprintf(stderr, "lptview: %s\n", text::NoSuchCodePage("STOCK_CODEPAGE=" + setting).c_str());
        return 2;
      }
    }
  }
  std::string stream;
  if (const base::Status read = lptview::ReadStream(options.Input, &stream); !read.IsOk()) {
    std::fprintf(stderr, "lptview: cannot %s %s: %s\n", read.Step().c_str(), read.File().c_str(),
                 base::Describe(read).c_str());
    return 1;
  }
  const auto kind = lptview::NonPrinterKind(stream);
  const char* input = options.Input.empty() ? "the input" : options.Input.c_str();
  if (kind && options.Mode == lptview::OutputMode::kPrint && !options.Raw) {
    // A preview of the wrong file costs nothing; its pages on paper do.
    std::fprintf(stderr, "lptview: %s looks like %.*s, not printer output; it is not printed (--raw sends it as it is)\n",
                 input, static_cast<int>(kind->size()), kind->data());
    return 1;
  }
  if (kind && options.Mode != lptview::OutputMode::kPrint) {
    std::fprintf(stderr, "lptview: %s looks like %.*s, not printer output; it is rendered as printed anyway\n", input,
                 static_cast<int>(kind->size()), kind->data());
  }
  if (options.Mode == lptview::OutputMode::kPrint) {
    const std::string failure = lptview::SendToPrinter(
        stream, options.Printer, options.Raw, options.CodePage.value_or(text::CodePage::k437), options.Input);
    if (failure.empty()) return 0;
    std::fprintf(stderr, "lptview: %s\n", failure.c_str());
    return 1;
  }
  const lptview::Preview preview = lptview::WritePreview(stream, options);
  for (const auto& code : preview.Skipped) {
    std::fprintf(stderr, "%s\n", printout::WarningLine("lptview", code).c_str());
  }
  if (!preview.Failure.empty()) {
    std::fprintf(stderr, "lptview: %s\n", preview.Failure.c_str());
    return 1;
  }
  return 0;
}
