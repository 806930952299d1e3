// Preparing an output's pages: which addresses are whole large pages, and
// mapping pages in ahead of the writes without changing a byte.

#include "host/fresh_pages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace hullkit::host {
namespace {

constexpr std::uintptr_t kLarge = std::uintptr_t{1} << 21;

TEST(FreshPages, LargePagesWithinAnArray) {
  struct Row {
    std::uintptr_t start;
    std::size_t bytes;
    std::uintptr_t first, last;  // first == last: none
  } rows[] = {
      {kLarge, kLarge, kLarge, 2 * kLarge},                   // exactly one
      {kLarge - 16, 2 * kLarge + 32, kLarge, 3 * kLarge},     // ragged ends
      {kLarge + 16, kLarge, 0, 0},                            // spans no whole one
      {kLarge - 16, kLarge + 15, kLarge, kLarge},             // ends one byte short
      {3 * kLarge, 0, 0, 0},                                  // empty
  };
  for (const Row& row : rows) {
    const AddressRange r = large_pages_within(reinterpret_cast<void*>(row.start), row.bytes);
    if (row.first == row.last) {
      EXPECT_EQ(r.first, r.last) << row.start << " " << row.bytes;
    } else {
      EXPECT_EQ(r.first, row.first) << row.start << " " << row.bytes;
      EXPECT_EQ(r.last, row.last) << row.start << " " << row.bytes;
    }
  }
}

// Which of the `pages` pages from p are resident.
std::vector<unsigned char> resident(void* p, std::size_t pages) {
  std::vector<unsigned char> in(pages);
  EXPECT_EQ(mincore(p, pages * 4096, in.data()), 0);
  for (unsigned char& c : in) c &= 1;
  return in;
}

TEST(FreshPages, MappingChangesNoByteAndMapsTheWholePagesInside) {
  constexpr std::size_t pages = 16;
  auto* p = static_cast<unsigned char*>(
      mmap(nullptr, pages * 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(p, MAP_FAILED);
  // pages 0-3 written, the rest fresh
  for (std::size_t i = 0; i < 4 * 4096; ++i) p[i] = static_cast<unsigned char>(i * 7 + 1);
  // from the middle of page 2 to the middle of page 12
  const auto a = reinterpret_cast<std::uintptr_t>(p) + 2 * 4096 + 100;
  const auto b = reinterpret_cast<std::uintptr_t>(p) + 12 * 4096 + 100;
  map_pages(a, b);
  for (std::size_t i = 0; i < 4 * 4096; ++i) {
    ASSERT_EQ(p[i], static_cast<unsigned char>(i * 7 + 1)) << i;
  }
  const std::vector<unsigned char> in = resident(p, pages);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(in[k], 1) << k;
  // the page holding b and those after it stay fresh; so the mapping
  // asks for whole pages only
  for (std::size_t k = 12; k < pages; ++k) EXPECT_EQ(in[k], 0) << k;
#if defined(MADV_POPULATE_WRITE)
  // where the system knows the call, the whole pages 3-11 are mapped
  const bool known = madvise(p + 15 * 4096, 4096, MADV_POPULATE_WRITE) == 0;
  if (known) {
    for (std::size_t k = 4; k < 12; ++k) EXPECT_EQ(in[k], 1) << k;
  }
#endif
  for (std::size_t i = 4 * 4096; i < 15 * 4096; ++i) ASSERT_EQ(p[i], 0) << i;
  munmap(p, pages * 4096);
}

}  // namespace
}  // namespace hullkit::host
