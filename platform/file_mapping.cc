#include "platform/file_mapping.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/guarded_mappings.h"

namespace platform {
namespace {

// What the SIGBUS handler reads besides the table: plain data only.
struct sigaction PreviousBusAction;
bool HandlerInstalled = false;
uintptr_t PageSize = 0;  // taken before the handler is installed: sysconf is no call for a signal handler

void OnBusError(int signal, siginfo_t* info, void* context) {
  const auto* address = static_cast<const uint8_t*>(info->si_addr);
  if (guarded_mappings::Mapping* mapping = guarded_mappings::Holding(address)) {
    // A page of ours that the file no longer backs: a zero page in its
    // place lets the interrupted copy finish; the copier finds the view lost.
    void* page = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(address) & ~(PageSize - 1));
    if (::mmap(page, PageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
      guarded_mappings::Lose(*mapping);
      return;
    }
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

bool InstallBusHandler() {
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

bool guarded_mappings::InstallHandler() { return InstallBusHandler(); }

}  // namespace platform
