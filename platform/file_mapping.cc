#include "platform/file_mapping.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace platform {
namespace {

struct Mapping {
  const uint8_t* Base = nullptr;
  int64_t Size = 0;
};

// Indexed by descriptor; read by the SIGBUS handler, so plain data only.
Mapping Mappings[kMaxMappedHandle];
volatile sig_atomic_t FaultCount = 0;
struct sigaction PreviousBusAction;
bool HandlerInstalled = false;
uintptr_t PageSize = 0;  // taken before the handler is installed: sysconf is no call for a signal handler

void OnBusError(int signal, siginfo_t* info, void* context) {
  const auto* address = static_cast<const uint8_t*>(info->si_addr);
  for (const Mapping& mapping : Mappings) {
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

bool MapFile(int fd, int64_t size) {
  if (fd < 0 || fd >= kMaxMappedHandle || size <= 0) return false;
  if (static_cast<uint64_t>(size) > SIZE_MAX) return false;
  if (!InstallHandler()) return false;
  UnmapFile(fd);
  void* base = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
  if (base == MAP_FAILED) return false;
  Mappings[fd] = {static_cast<const uint8_t*>(base), size};
  return true;
}

void UnmapFile(int fd) {
  if (fd < 0 || fd >= kMaxMappedHandle) return;
  Mapping& mapping = Mappings[fd];
  if (mapping.Base == nullptr) return;
  const Mapping gone = mapping;
  mapping = {};
  std::atomic_signal_fence(std::memory_order_seq_cst);
  ::munmap(const_cast<uint8_t*>(gone.Base), static_cast<size_t>(gone.Size));
}

bool CopyFromMapping(int fd, int64_t offset, void* buf, size_t n) {
  if (fd < 0 || fd >= kMaxMappedHandle) return false;
  const Mapping& mapping = Mappings[fd];
  if (mapping.Base == nullptr || offset < 0 || offset > mapping.Size ||
      n > static_cast<uint64_t>(mapping.Size - offset)) {
    return false;
  }
  const sig_atomic_t faultsBefore = FaultCount;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(buf, mapping.Base + offset, n);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (FaultCount == faultsBefore) return true;
  // The file shrank: from now on it is read as it is.
  UnmapFile(fd);
  return false;
}

int MappingFaults() { return FaultCount; }

}  // namespace platform
