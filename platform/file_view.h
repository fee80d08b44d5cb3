// A read-only view of an open file's bytes, mapped, and the one way to copy
// out of it.
//
// A file another program may cut short while it is mapped loses the pages
// past its new end; the machine's mapping guard (file_mapping.h) catches
// the touch of a vanished page and raises the view's Lost flag, which stays
// raised: from then on the view no longer tells the file's bytes (some of
// them read as zeros) and every copy out of it fails, so that its holder
// reads the file as it now is. CopyFromView therefore looks at the flag
// before the copy and after it.
//
// A view is plain data, copied freely, and stays valid while the file it
// came from stays open. An empty view (Bytes nullptr) is no view: every
// copy fails.
#pragma once

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform {

struct FileView {
  const uint8_t* Bytes = nullptr;
  uint64_t Size = 0;
  // Raised by the machine, never lowered, once the file shrank under the
  // view; set in every view that is not empty.
  const volatile std::sig_atomic_t* Lost = nullptr;
};

// The copy itself. On x86-64 the string move: a record comes from memory
// the processor has not seen yet, and there the string move took about a
// sixth less time than the C library's vector copy (the physical report of
// the largest database, 185,192 records: 23 ms against 28), as the floor
// of the benchmark, whose copy the compiler makes a string move, showed.
inline void CopyViewBytes(void* to, const uint8_t* from, size_t n) {
#if defined(__x86_64__) && defined(__GNUC__)
  asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(n) : : "memory");
#else
  std::memcpy(to, from, n);
#endif
}

// Whether n bytes at offset lie inside the view, and it is not lost.
inline bool ViewServes(const FileView& view, uint64_t offset, size_t n) {
  return view.Bytes != nullptr && offset <= view.Size && n <= view.Size - offset && *view.Lost == 0;
}

// Copies n bytes at offset out of the view into buf. False when the view
// is empty, the range is not inside it, or the view is lost (before the
// copy or during it: buf is then garbage); the caller then reads the file.
inline bool CopyFromView(const FileView& view, uint64_t offset, void* buf, size_t n) {
  if (!ViewServes(view, offset, n)) return false;
  // The fences keep the compiler from moving the copy out from between the
  // two looks at the flag, which only the guard's handler raises (a signal's;
  // on Windows an exception's, on the same thread).
  std::atomic_signal_fence(std::memory_order_seq_cst);
  CopyViewBytes(buf, view.Bytes + offset, n);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  return *view.Lost == 0;
}

// Asks the processor to bring n bytes at offset of the view into its
// cache, where they lie inside it and the view is not lost. Nothing is read:
// a prefetch never faults, so a page the file has lost is found by the copy
// that follows, as without it. A page not mapped in yet may be passed over;
// the copy then maps it.
inline void PrefetchFromView(const FileView& view, uint64_t offset, size_t n) {
  if (n == 0 || !ViewServes(view, offset, n)) return;
  const uint8_t* const first = view.Bytes + offset;
  constexpr size_t kCacheLine = 64;
  for (size_t at = 0; at < n; at += kCacheLine) __builtin_prefetch(first + at);
  __builtin_prefetch(first + n - 1);
}

}  // namespace platform
