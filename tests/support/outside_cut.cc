/*
 * Shortens a file from outside the program's own system. On POSIX that is an ordinary truncate; in
 * a Windows build it is tried only under Wine on x86-64, which the presence of one kernel32 export
 * shows. Both functions look that export up anew, so the answer of NoOutsideCut tells beforehand
 * whether CutFromOutside has a way to try.
 */
#include "tests/support/outside_cut.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace testing_support {

#ifdef _WIN32
namespace {

// Wine's own export, absent on Windows: the Unix name of a Windows path,
// allocated on the process heap.
using UnixFileName = char*(CDECL*)(LPCWSTR);

UnixFileName WineUnixFileName() {
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  return kernel == nullptr ? nullptr
                           : reinterpret_cast<UnixFileName>(GetProcAddress(kernel, "wine_get_unix_file_name"));
}

}  // namespace

std::string NoOutsideCut() {
#if defined(__x86_64__) && defined(__GNUC__)
  if (WineUnixFileName() != nullptr) return "";
#endif
  return "Windows refuses to cut a file mapped on this machine; only a share's server, or Wine's Unix side, "
         "can, and neither is here";
}

bool CutFromOutside(const std::string& path, int64_t size) {
#if defined(__x86_64__) && defined(__GNUC__)
  const UnixFileName unixFileName = WineUnixFileName();
  if (unixFileName == nullptr) return false;
  // The length counts the closing zero, because -1 passes the whole C string.
  const int wideLength = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(wideLength), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), wideLength);
  char* unixPath = unixFileName(wide.c_str());
  if (unixPath == nullptr) return false;
  // truncate(2) on x86-64 Linux, past Wine, which would refuse it.
  constexpr long kTruncate = 76;
  long result = 0;
  // The kernel returns 0 or a negated errno in rax, so only 0 counts as success; the instruction
  // itself overwrites rcx and r11.
  asm volatile("syscall" : "=a"(result) : "a"(kTruncate), "D"(unixPath), "S"(size) : "rcx", "r11", "memory");
  HeapFree(GetProcessHeap(), 0, unixPath);
  return result == 0;
#else
  return false;
#endif
}

#else

std::string NoOutsideCut() { return ""; }

bool CutFromOutside(const std::string& path, int64_t size) { return ::truncate(path.c_str(), size) == 0; }

#endif

}  // namespace testing_support
