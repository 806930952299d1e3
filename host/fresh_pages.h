#pragma once
// Asking the kernel for large pages behind a large output the host has just
// made and no one has written yet: its first writes then fault in 2 MiB at a
// time instead of 4 KiB. One thread first-writing fresh memory here reached
// 1.25 GB/s in 4 KiB pages and 4.45 GB/s in 2 MiB ones, fifteen threads 4.4
// and 11.4 GB/s. A hint only: where the system keeps large pages off or
// does not know the call, nothing changes. Touches no data. And mapping in
// the small pages of such an output ahead of its writes, in one call per
// range (map_pages).

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace hullkit::host {

// The large pages asked for: 2 MiB.
constexpr std::size_t kLargePageBytes = std::size_t{1} << 21;

// Addresses [first, last).
struct AddressRange {
  std::uintptr_t first = 0, last = 0;
};

// The whole large pages inside the array of `bytes` bytes at data (an
// empty range for a small one).
inline AddressRange large_pages_within(const void* data, std::size_t bytes) {
  constexpr std::uintptr_t large = kLargePageBytes;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + large - 1) & ~(large - 1);
  const std::uintptr_t last = (start + bytes) & ~(large - 1);
  return last > first ? AddressRange{first, last} : AddressRange{start, start};
}

// The array of `bytes` bytes at data.
inline void prefer_large_pages_of(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const AddressRange pages = large_pages_within(data, bytes);
  if (pages.last > pages.first) {
    madvise(reinterpret_cast<void*>(pages.first), pages.last - pages.first, MADV_HUGEPAGE);
  }
#else
  (void)data;
  (void)bytes;
#endif
}

// Maps in the whole 4 KiB pages of the addresses [first, last) of an array
// about to be written, in one call, as its first writes would one page at
// a time: 1.3 us a page here against 2.7 for a first write's fault (one
// thread; with large pages the faults are cheaper than this). Changes no
// byte: pages already mapped are left as they are, fresh ones read zero.
// A hint only: where the system does not know the call, the writes fault
// the pages in as before.
inline void map_pages(std::uintptr_t first, std::uintptr_t last) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  constexpr std::uintptr_t page = 4096;
  first = (first + page - 1) & ~(page - 1);
  last &= ~(page - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
  (void)first;
  (void)last;
#endif
}

// The array of `count` doubles at data.
inline void prefer_large_pages(double* data, std::size_t count) {
  prefer_large_pages_of(data, count * sizeof(double));
}

}  // namespace hullkit::host
