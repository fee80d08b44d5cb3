// lptview: print preview of a printer stream for an Epson-compatible
// dot-matrix printer, as PDF, PNG or plain text.
#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/common/tool_start.h"
#include "tools/lptview/input.h"
#include "tools/lptview/input_kind.h"
#include "tools/lptview/interpreter.h"
#include "tools/lptview/lptview_options.h"
#include "tools/lptview/output_file.h"
#include "tools/lptview/pdf_output.h"
#include "tools/lptview/plain_pdf.h"
#include "tools/lptview/png_output.h"
#include "tools/lptview/skipped_codes.h"
#include "tools/lptview/text_renderer.h"

namespace {

// The renderers not built are not linked either: a discarded branch of
// `if constexpr` needs no definition of what it calls.
constexpr bool kWithCairo = lptview::kBuiltRenderers == lptview::Renderers::kCairo;

}  // namespace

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
        if constexpr (kWithCairo) {
          lptview::WritePdf(document, options.Sheet, options.Output);
        } else {
          lptview::WritePlainPdf(document, options.Sheet, options.Output);
        }
        break;
      case lptview::OutputMode::kPng:
        // The command line refuses --png where there is no cairo.
        if constexpr (kWithCairo) lptview::WritePngs(document, options.Sheet, options.Output, options.Dpi);
        break;
      case lptview::OutputMode::kText:
        if (const base::Status written = lptview::WriteOutput(lptview::RenderText(document), "-"); !written.IsOk()) {
          std::fprintf(stderr, "lptview: %s\n", lptview::CannotWrite(written, "the text", "-").c_str());
          return 1;
        }
        break;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lptview: %s\n", e.what());
    return 1;
  }
  return 0;
}
