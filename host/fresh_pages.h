#pragma once
// Asking the kernel for large pages behind a large output the host has just
// made and no one has written yet: its first writes then fault in 2 MiB at a
// time instead of 4 KiB. One thread first-writing fresh memory here reached
// 1.25 GB/s in 4 KiB pages and 4.45 GB/s in 2 MiB ones, fifteen threads 4.4
// and 11.4 GB/s. A hint only: where the system keeps large pages off or
// does not know the call, nothing changes. Touches no data.

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace hullkit::host {

// The array of `bytes` bytes at data.
inline void prefer_large_pages_of(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t large = std::uintptr_t{1} << 21;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  // the whole large pages inside the array; nothing for a small one
  const std::uintptr_t first = (start + large - 1) & ~(large - 1);
  const std::uintptr_t last = (start + bytes) & ~(large - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

// The array of `count` doubles at data.
inline void prefer_large_pages(double* data, std::size_t count) {
  prefer_large_pages_of(data, count * sizeof(double));
}

}  // namespace hullkit::host
