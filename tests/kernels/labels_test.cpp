// Vertex indices between the host's doubles and unsigned 64-bit labels.

#include "host/labels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace hullkit::host {
namespace {

// The table pins index_from_double over three ranges: fractions are dropped, negatives down to
// -2^63 wrap modulo 2^64 (-1 gives 2^64 - 1), and anything outside [-2^63, 2^64), NaN included,
// gives 2^63.
TEST(IndexConversion, FromDouble) {
  // Both the true result for 2^63 and the result for unrepresentable input, so a caller cannot
  // tell the two apart from the label alone.
  constexpr std::uint64_t two_63 = std::uint64_t{1} << 63;
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    double x;
    std::uint64_t expected;
    const char* why;
  } rows[] = {
      {7.9, 7, "truncated toward zero"},
      {-0.5, 0, "truncated toward zero"},
      {-1, ~std::uint64_t{0}, "negative values wrap"},
      {-9223372036854775808.0, two_63, "-2^63 wraps to 2^63"},
      {-1e19, two_63, "below -2^63"},
      {9007199254740993.0, 9007199254740992, "above 2^53, as the double holds it"},
      {9223372036854775808.0, two_63, "2^63 exactly"},
      {18446744073709549568.0, 18446744073709549568u, "the largest double below 2^64"},
      {18446744073709551616.0, two_63, "2^64"},
      {1e300, two_63, "huge"},
      {inf, two_63, "infinity"},
      {-inf, two_63, "minus infinity"},
      {std::numeric_limits<double>::quiet_NaN(), two_63, "NaN"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.expected, index_from_double(row.x)) << row.why;
}

TEST(IndexConversion, ToDouble) {
  EXPECT_EQ(7.0, index_to_double(7));
  EXPECT_EQ(9007199254740991.0, index_to_double(9007199254740991u));
  EXPECT_EQ(9223372036854775808.0, index_to_double(std::uint64_t{1} << 63));
  // 2^64 - 1 needs 64 significant bits and a double holds 53, so it rounds up to 2^64;
  // index_from_double would turn that into 2^63, not back into the same label.
  EXPECT_EQ(18446744073709551616.0, index_to_double(~std::uint64_t{0}));
  // 2^64 - 2048 fits in 53 bits, so this label survives the round trip.
  EXPECT_EQ(18446744073709549568.0, index_to_double(18446744073709549568u));
}

}  // namespace
}  // namespace hullkit::host
