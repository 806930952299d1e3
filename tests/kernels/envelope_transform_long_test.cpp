// The distance transform on lines too long for squares of positions in
// double (beyond 2^26.5 pixels): exact, as a row and as a column. About
// 2.4 GB; skipped with a message where that much memory is not available.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "imaging/envelope_transform.h"

namespace hullkit {
namespace {

using std::int64_t;

// MemAvailable of /proc/meminfo in bytes, 0 when unknown.
double available_bytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  double kib = 0;
  while (meminfo >> key) {
    if (key == "MemAvailable:") {
      meminfo >> kib;
      return kib * 1024;
    }
    meminfo.ignore(1 << 10, '\n');
  }
  return 0;
}

TEST(EnvelopeTransformLong, LinesOfOneHundredMillionPixelsAreExact) {
  // Two feature pixels at 0-based positions 10^8 - 1 and 10^8 of a line of
  // 10^8 + 2: the double envelope rounded q^2 and gave position 10^8
  // distance 1 and index 10^8 - 1.
  const int64_t n = 100000002, f0 = 99999999, f1 = 100000000;
  const double needed = 3.0 * 8.0 * static_cast<double>(n) * 1.1;
  if (available_bytes() < needed) {
    GTEST_SKIP() << "needs " << needed / 1e9 << " GB of available memory, "
                 << available_bytes() / 1e9 << " GB available";
  }
  std::unique_ptr<double[]> image(new double[n]), distance(new double[n]), index(new double[n]);
  for (int64_t p = 0; p < n; ++p) image[p] = 0.0;
  image[f0] = image[f1] = 1.0;
  for (bool as_row : {true, false}) {
    for (bool with_index : {true, false}) {
      SCOPED_TRACE(as_row ? "1 x 100000002" : "100000002 x 1");
      TransformWorkspace workspace;
      init_workspace(workspace, as_row ? 1 : n, as_row ? n : 1, with_index);
      envelope_transform(workspace, image.get(), 0.5, distance.get(),
                         with_index ? index.get() : nullptr);
      EXPECT_EQ(distance[f1], 0.0);
      if (with_index) {
        EXPECT_EQ(index[f1], static_cast<double>(f1));
      }
      for (int64_t p = 0; p < n; ++p) {
        // nearest of the two features, the smaller at a tie (there is none)
        const int64_t nearest = p <= f0 ? f0 : f1;
        const int64_t gap = p <= f0 ? f0 - p : p - f1;
        ASSERT_EQ(distance[p], static_cast<double>(gap)) << "distance at " << p;
        if (with_index) {
          ASSERT_EQ(index[p], static_cast<double>(nearest)) << "index at " << p;
        }
      }
    }
  }
}

}  // namespace
}  // namespace hullkit
