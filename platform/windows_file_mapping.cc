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

#include <atomic>
#include <csignal>

#include "platform/file_mapping.h"

namespace platform {
namespace {

struct Guarded {
  const uint8_t* Base = nullptr;
  size_t Size = 0;
  volatile std::sig_atomic_t Lost = 0;  // the flag of the mapping's views
};

// Read by the exception handler, which may run inside any copy out of a
// view: plain data only.
Guarded Mappings[kMaxGuardedMappings];
volatile std::sig_atomic_t FaultCount = 0;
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
  for (Guarded& mapping : Mappings) {
    if (mapping.Base == nullptr || address < mapping.Base || address >= mapping.Base + mapping.Size) continue;
    if (!InTheStringMove(*exception->ContextRecord)) break;
    mapping.Lost = 1;
    FaultCount = FaultCount + 1;
    exception->ContextRecord->Rcx = 0;
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

bool InstallHandler() {
  if (!HandlerInstalled) HandlerInstalled = AddVectoredExceptionHandler(1, OnReadFault) != nullptr;
  return HandlerInstalled;
}
#else
// The copy is no string move here, which the handler could end: nothing is
// guarded, and every file is read with its own reads.
bool InstallHandler() { return false; }
#endif

}  // namespace

FileView GuardMapping(const uint8_t* base, size_t size) {
  if (base == nullptr || size == 0 || !InstallHandler()) return {};
  for (Guarded& mapping : Mappings) {
    if (mapping.Base != nullptr) continue;
    mapping.Size = size;
    mapping.Lost = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    mapping.Base = base;
    return FileView{base, size, &mapping.Lost};
  }
  return {};
}

void UnguardMapping(const uint8_t* base) {
  for (Guarded& mapping : Mappings) {
    if (mapping.Base != base || base == nullptr) continue;
    mapping.Base = nullptr;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    mapping.Size = 0;
  }
}

int MappingFaults() { return FaultCount; }

}  // namespace platform
