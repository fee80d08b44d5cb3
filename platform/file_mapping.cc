#include "platform/file_mapping.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>

namespace platform {
namespace {

struct Guarded {
  const uint8_t* Base = nullptr;
  size_t Size = 0;
  volatile sig_atomic_t Lost = 0;  // the flag of the mapping's views
};

// Read by the SIGBUS handler, so plain data only.
Guarded Mappings[kMaxGuardedMappings];
volatile sig_atomic_t FaultCount = 0;
struct sigaction PreviousBusAction;
bool HandlerInstalled = false;
uintptr_t PageSize = 0;  // taken before the handler is installed: sysconf is no call for a signal handler

void OnBusError(int signal, siginfo_t* info, void* context) {
  const auto* address = static_cast<const uint8_t*>(info->si_addr);
  for (Guarded& mapping : Mappings) {
    if (mapping.Base == nullptr || address < mapping.Base || address >= mapping.Base + mapping.Size) continue;
    // A page of ours that the file no longer backs: a zero page in its
    // place lets the interrupted copy finish; the copier finds the view lost.
    void* page = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(address) & ~(PageSize - 1));
    if (::mmap(page, PageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) break;
    mapping.Lost = 1;
    FaultCount = FaultCount + 1;
    return;
  }
  // Not a mapping of ours: whatever was there before us decides.
  if ((PreviousBusAction.sa_flags & SA_SIGINFO) != 0 && PreviousBusAction.sa_sigaction != nullptr) {
    PreviousBusAction.sa_sigaction(signal, info, context);
    return;
  }
  if (PreviousBusAction.sa_handler != SIG_DFL && PreviousBusAction.sa_handler != SIG_IGN) {
    PreviousBusAction.sa_handler(signal);
    return;
  }
  // Returning re-runs the faulting instruction under the default action.
  ::signal(SIGBUS, SIG_DFL);
}

bool InstallHandler() {
  if (HandlerInstalled) return true;
  PageSize = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  if (::sigaction(SIGBUS, &action, &PreviousBusAction) != 0) return false;
  HandlerInstalled = true;
  return true;
}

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
