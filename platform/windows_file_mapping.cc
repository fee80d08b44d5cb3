// The mapping guard of file_mapping.h on Windows.
//
// Windows itself refuses to cut a file short while this process maps it,
// but not every cut is Windows' to refuse: the server of a share cuts the
// file for another client, and under Wine the Unix side cuts it. Touching a
// page past the new end then raises EXCEPTION_IN_PAGE_ERROR (a share) or
// EXCEPTION_ACCESS_VIOLATION (Wine, which takes the SIGBUS for it). A
// vectored exception handler, first in line, takes either inside a guarded
// mapping: it raises the mapping's Lost flag, counts the fault, and ends the
// copy that met it where it stands. The copy out of a view is the string
// move (CopyViewBytes, file_view.h), whose count is what remains to copy: set
// to zero, the interrupted move is done when it runs again. The copier
// then finds the view lost and reads the file as it now is, as on Linux.
// A fault elsewhere, or not in the string move, goes on to whatever
// handles it without us.
#include <windows.h>

#include "platform/file_mapping.h"
#include "platform/guarded_mappings.h"

namespace platform {
namespace {

bool HandlerInstalled = false;

#if defined(__x86_64__) && defined(__GNUC__)
// `rep movsb`, as CopyViewBytes writes it.
bool InTheStringMove(const CONTEXT& context) {
  const auto* instruction = reinterpret_cast<const uint8_t*>(context.Rip);
  return instruction[0] == 0xF3 && instruction[1] == 0xA4;
}

LONG CALLBACK OnReadFault(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
  if (record.ExceptionCode != EXCEPTION_IN_PAGE_ERROR && record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  if (record.NumberParameters < 2 || record.ExceptionInformation[0] != 0) return EXCEPTION_CONTINUE_SEARCH;
  const auto* address = reinterpret_cast<const uint8_t*>(record.ExceptionInformation[1]);
  guarded_mappings::Mapping* mapping = guarded_mappings::Holding(address);
  if (mapping == nullptr || !InTheStringMove(*exception->ContextRecord)) return EXCEPTION_CONTINUE_SEARCH;
  guarded_mappings::Lose(*mapping);
  exception->ContextRecord->Rcx = 0;
  return EXCEPTION_CONTINUE_EXECUTION;
}

bool InstallExceptionHandler() {
  if (!HandlerInstalled) HandlerInstalled = AddVectoredExceptionHandler(1, OnReadFault) != nullptr;
  return HandlerInstalled;
}
#else
// The copy is no string move here, which the handler could end: nothing is
// guarded, and every file is read with its own reads.
bool InstallExceptionHandler() { return false; }
#endif

}  // namespace

bool guarded_mappings::InstallHandler() { return InstallExceptionHandler(); }

}  // namespace platform
