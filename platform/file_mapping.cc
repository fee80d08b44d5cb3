#include "platform/file_mapping.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace platform {
namespace {

struct Guarded {
  const uint8_t* Base = nullptr;
  size_t Size = 0;
};

// Read by the SIGBUS handler, so plain data only.
Guarded Mappings[kMaxGuardedMappings];
volatile sig_atomic_t FaultCount = 0;
struct sigaction PreviousBusAction;
bool HandlerInstalled = false;
uintptr_t PageSize = 0;  // taken before the handler is installed: sysconf is no call for a signal handler

void OnBusError(int signal, siginfo_t* info, void* context) {
  const auto* address = static_cast<const uint8_t*>(info->si_addr);
  for (const Guarded& mapping : Mappings) {
    if (mapping.Base == nullptr || address < mapping.Base || address >= mapping.Base + mapping.Size) continue;
    // A page of ours that the file no longer backs: a zero page in its
    // place lets the interrupted copy finish; the copier sees the count move.
    void* page = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(address) & ~(PageSize - 1));
    if (::mmap(page, PageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) break;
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

bool GuardMapping(const uint8_t* base, size_t size) {
  if (base == nullptr || size == 0 || !InstallHandler()) return false;
  for (Guarded& mapping : Mappings) {
    if (mapping.Base != nullptr) continue;
    mapping.Size = size;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    mapping.Base = base;
    return true;
  }
  return false;
}

void UnguardMapping(const uint8_t* base) {
  for (Guarded& mapping : Mappings) {
    if (mapping.Base != base || base == nullptr) continue;
    mapping.Base = nullptr;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    mapping.Size = 0;
  }
}

bool CopyGuarded(const uint8_t* base, size_t size, uint64_t offset, void* buf, size_t n) {
  if (base == nullptr || offset > size || n > size - offset) return false;
  const sig_atomic_t faultsBefore = FaultCount;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(buf, base + offset, n);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  return FaultCount == faultsBefore;
}

int MappingFaults() { return FaultCount; }

}  // namespace platform
