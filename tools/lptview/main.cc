// lptview: print preview of a printer stream for an Epson-compatible
// dot-matrix printer, as PDF, PNG or plain text.
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "tools/lptview/input.h"
#include "tools/lptview/input_kind.h"
#include "tools/lptview/interpreter.h"
#include "tools/lptview/lptview_options.h"
#include "tools/lptview/pdf_output.h"
#include "tools/lptview/png_output.h"
#include "tools/lptview/skipped_codes.h"
#include "tools/lptview/text_renderer.h"

namespace {

// Answers --help and --version on standard output; 1 when it cannot be written.
int Answer(const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  lptview::Options options;
  try {
    options = lptview::ParseCommandLine(args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lptview: %s\n%s", e.what(), std::string(lptview::UsageText()).c_str());
    return 2;
  }
  if (options.Help) return Answer(std::string(lptview::UsageText()));
  if (options.Version) return Answer("lptview " STOCK_VERSION "\n");
  if (options.Mode == lptview::OutputMode::kPdf && options.Output == "-") {
    // In `lptview --pdf - | lp` a spooler that refuses the job closes the
    // pipe: lptview must then say so and exit 1, not die unheard by SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
  }
  try {
    const std::string stream = lptview::ReadStream(options.Input);
    if (const auto kind = lptview::NonPrinterKind(stream)) {
      std::fprintf(stderr, "lptview: %s looks like %.*s, not printer output; it is rendered as printed anyway\n",
                   options.Input.empty() ? "the input" : options.Input.c_str(),
                   static_cast<int>(kind->size()), kind->data());
    }
    const lptview::Document document = lptview::Interpret(stream, options.Sheet, options.Head);
    for (const auto& code : document.Skipped) {
      std::fprintf(stderr, "%s\n", lptview::WarningLine(code).c_str());
    }
    switch (options.Mode) {
      case lptview::OutputMode::kPdf:
        lptview::WritePdf(document, options.Sheet, options.Output);
        break;
      case lptview::OutputMode::kPng:
        lptview::WritePngs(document, options.Sheet, options.Output, options.Dpi);
        break;
      case lptview::OutputMode::kText: {
        const std::string text = lptview::RenderText(document);
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
            std::fflush(stdout) != 0) {
          std::fprintf(stderr, "lptview: cannot write the text to standard output\n");
          return 1;
        }
        break;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lptview: %s\n", e.what());
    return 1;
  }
  return 0;
}
