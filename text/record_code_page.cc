/*
 * Holds the run's code page in one plain variable without a lock, so it must be set before other
 * threads read it.
 */
#include "text/record_code_page.h"

namespace text {
namespace {

CodePage Chosen = CodePage::k437;

}  // namespace

CodePage RecordCodePage() { return Chosen; }

void UseRecordCodePage(CodePage page) { Chosen = page; }

std::string NoSuchCodePage(std::string_view named) {
  return std::string(named) + " is no code page the texts can be read in; the code pages are " +
         std::string(kCodePageNumbers);
}

}  // namespace text
