// The parabola envelope of one line (imaging/envelope_lines.h) against a
// brute force over every feature of the line: values and chosen positions
// bit for bit, the smaller position at a tie, kNoFeature samples skipped.
// Lines from one feature to dense ones, so that both sweeps run (the loop
// per run of a parabola on sparse lines, the per-position one otherwise),
// in the narrow arithmetic (the one with the run loop) and the wide one.

#include "imaging/envelope_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <tuple>
#include <vector>

namespace hullkit {
namespace {

using std::int64_t;

template <class Level>
EnvelopeScratch<Level, int64_t> scratch(int64_t n) {
  EnvelopeScratch<Level, int64_t> e;
  const auto size = static_cast<size_t>(n + 2);
  e.apex.reset(new int64_t[size]);
  e.height.reset(new Level[size]);
  e.level.reset(new Level[size]);
  e.num.reset(new Level[size]);
  e.den.reset(new int64_t[size]);
  e.start.reset(new int64_t[size]);
  e.first_owner.reset(new int64_t[size]());
  return e;
}

// (q - v)^2 + h(v) minimised over the finite samples, the first v at a tie.
bool brute_force(const std::vector<double>& line, bool gap_input, bool root,
                 std::vector<double>& value, std::vector<double>& choice) {
  const auto n = static_cast<int64_t>(line.size());
  bool any = false;
  for (int64_t q = 0; q < n; ++q) {
    int64_t best = -1, at = -1;
    for (int64_t v = 0; v < n; ++v) {
      if (line[v] == kNoFeature) continue;
      const auto g = static_cast<int64_t>(line[v]);
      const int64_t f = (q - v) * (q - v) + (gap_input ? g * g : g);
      if (best < 0 || f < best) {
        best = f;
        at = v;
      }
    }
    if (at < 0) return false;
    any = true;
    value[q] = root ? std::sqrt(static_cast<double>(best)) : static_cast<double>(best);
    choice[q] = static_cast<double>(at);
  }
  return any;
}

template <class Fraction>
void check_lines(const char* width) {
  std::mt19937_64 rng(18);
  int sparse_lines = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    const int64_t n = 1 + static_cast<int64_t>(rng() % 90);
    // 0 to 3 features, or about one in 2 to 40 samples
    const int64_t features = trial % 5 < 4 ? trial % 5 : 1 + n / (2 + static_cast<int64_t>(rng() % 39));
    // small heights make many ties; the others sentinels or larger gaps
    const int64_t top = trial % 3 == 0 ? 3 : 60;
    const bool gap_input = trial % 2 == 0, root = trial % 4 < 2;
    std::vector<double> line(static_cast<size_t>(n));
    for (auto& x : line) x = rng() % 2 != 0 ? kNoFeature : static_cast<double>(rng() % (top + 1));
    if (trial % 7 != 0) {
      // all sentinels but `features` samples (some at the ends)
      for (auto& x : line) x = kNoFeature;
      for (int64_t f = 0; f < features; ++f) {
        const int64_t at = f == 0 && trial % 11 == 0 ? n - 1 : static_cast<int64_t>(rng() % n);
        line[static_cast<size_t>(at)] = static_cast<double>(rng() % (top + 1));
      }
    }
    if (trial % 13 == 0 && n >= 5) {
      // a tie at every position between two features of equal height
      for (auto& x : line) x = kNoFeature;
      line[1] = line[static_cast<size_t>(n - 2)] = 2;
    }
    std::vector<double> want(line.size()), want_choice(line.size());
    const bool want_any = brute_force(line, gap_input, root, want, want_choice);
    auto e = scratch<typename Fraction::Level>(n);
    std::vector<double> got = line, choice(line.size(), -1.0);
    const WholeArithmetic<Fraction> arith{gap_input, root};
    const bool any = parabola_envelope_line<true>(arith, got.data(), n, e, choice.data());
    ASSERT_EQ(any, want_any) << width << " trial " << trial;
    for (int64_t q = 0; any && q < n; ++q) {
      ASSERT_EQ(got[q], want[q]) << width << " trial " << trial << " n " << n << " q " << q;
      ASSERT_EQ(choice[q], want_choice[q]) << width << " trial " << trial << " n " << n << " q " << q;
    }
    // the marks are all zeros again for the next line
    for (int64_t q = 0; q < n + 2; ++q) ASSERT_EQ(e.first_owner[q], 0) << width << " trial " << trial;
    int64_t finite = 0;
    for (double x : line) finite += x != kNoFeature;
    sparse_lines += finite >= 1 && finite * kLongRuns <= n;
  }
  // the loop per run had lines to take (at most one parabola per feature)
  EXPECT_GT(sparse_lines, 1000);
}

TEST(EnvelopeLines, ParabolaEnvelopeMatchesBruteForce) {
  check_lines<NarrowFraction>("narrow");
  check_lines<WideFraction>("wide");
}

// One scratch for lines of changing length and density, as the passes use
// it: each line starts from the marks the last one cleared.
TEST(EnvelopeLines, ScratchServesLineAfterLine) {
  std::mt19937_64 rng(5);
  const int64_t longest = 200;
  auto e = scratch<int64_t>(longest);
  const WholeArithmetic<NarrowFraction> arith{true, true};
  for (int trial = 0; trial < 400; ++trial) {
    const int64_t n = 1 + static_cast<int64_t>(rng() % longest);
    const int64_t one_in = 1 + static_cast<int64_t>(rng() % 50);
    std::vector<double> line(static_cast<size_t>(n));
    for (auto& x : line) {
      x = rng() % one_in == 0 ? static_cast<double>(rng() % 40) : kNoFeature;
    }
    std::vector<double> want(line.size()), want_choice(line.size());
    const bool want_any = brute_force(line, true, true, want, want_choice);
    std::vector<double> got = line, choice(line.size(), -1.0);
    ASSERT_EQ(parabola_envelope_line<true>(arith, got.data(), n, e, choice.data()), want_any);
    for (int64_t q = 0; want_any && q < n; ++q) {
      ASSERT_EQ(got[q], want[q]) << "trial " << trial << " q " << q;
      ASSERT_EQ(choice[q], want_choice[q]) << "trial " << trial << " q " << q;
    }
  }
}

// scale (q - v)^2 + h(v) minimised over the finite samples, the first v at
// a tie, in long double (exact for these sizes); false without a feature.
bool brute_force_scaled(const std::vector<double>& h, double scale, std::vector<double>& value,
                        std::vector<int64_t>& choice) {
  const auto n = static_cast<int64_t>(h.size());
  for (int64_t q = 0; q < n; ++q) {
    long double best = 0;
    int64_t at = -1;
    for (int64_t v = 0; v < n; ++v) {
      if (h[v] == kNoFeature) continue;
      const auto d2 = static_cast<long double>((q - v) * (q - v));
      const long double f = static_cast<long double>(scale) * d2 + static_cast<long double>(h[v]);
      if (at < 0 || f < best) {
        best = f;
        at = v;
      }
    }
    if (at < 0) return false;
    value[q] = static_cast<double>(best);
    choice[q] = at;
  }
  return true;
}

// The windowed search and the outward search over a line against brute
// force, values and positions (as doubles and as integers) bit for bit:
// scales 1 (squared distances) and powers of two (the keys K d^2 + key of
// a column), heights that tie, rows without a feature, heights of 2^47 and
// more (which the window cannot decide), lines too short for the window.
// The fixtures put the answer just outside the window: at (Reach + 1)^2
// from a feature at Reach + 1 on the left, where the window's best is the
// same value from a larger row or one more. For the sparse lines' reach
// and the dense lines' (kWindowReach, kDenseReach).
template <int64_t R>
void check_window_and_outward_searches() {
  const int64_t q0 = 20;
  // (scale, heights by position, the rest kNoFeature): the left feature
  // at R + 1 and one in the window at R on the left or right; (R + 1)^2 =
  // R^2 + t with t = 2 R + 1
  constexpr double t = 2 * R + 1;
  const std::vector<std::tuple<double, std::vector<std::pair<int64_t, double>>>> fixtures = {
      {1.0, {{q0 - R - 1, 0}, {q0 - R, t}}},  // (R + 1)^2 from q0 - R - 1 and from q0 - R
      {1.0, {{q0 - R - 1, 0}, {q0 + R, t}}},  // (R + 1)^2 from q0 - R - 1 and from q0 + R
      {1.0, {{q0 - R - 1, 0}, {q0 + R, t + 1}}},  // (R + 1)^2 against one more in the window
      {1.0, {{q0 - R - 1, 0}, {q0 - R, t + 1}, {q0 + R + 1, 0}}},
      {64.0, {{q0 - R - 1, 3}, {q0 - R, 64 * t + 3}}},  // keys: a tie in value and column
      {64.0, {{q0 - R - 1, 5}, {q0 - R, 64 * t + 4}}},  // keys: the smaller column in the window
  };
  std::mt19937_64 rng(47);
  int windows = 0, outward = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    std::vector<double> h;
    double scale = 1.0;
    if (trial < static_cast<int>(fixtures.size())) {
      scale = std::get<0>(fixtures[trial]);
      h.assign(41, kNoFeature);
      for (auto [at, height] : std::get<1>(fixtures[trial])) h[static_cast<size_t>(at)] = height;
    } else {
      const int64_t n = 1 + static_cast<int64_t>(rng() % 120);
      scale = std::ldexp(1.0, static_cast<int>(trial % 4 == 0 ? 0 : rng() % 31));
      h.assign(static_cast<size_t>(n), kNoFeature);
      // a feature in about one in 1 to 30 samples: small heights (ties),
      // keys of gaps up to 40, or heights of 2^47 and more
      const uint64_t one_in = 1 + rng() % 30;
      for (auto& x : h) {
        if (rng() % one_in != 0) continue;
        const int kind = static_cast<int>(rng() % 8);
        const auto g = static_cast<double>(rng() % 41);
        const auto column = static_cast<double>(rng() % 4);
        const double large = std::ldexp(1.0, 47 + static_cast<int>(rng() % 5));
        x = kind == 0   ? large + static_cast<double>(rng() % 1000)
            : kind < 3 ? static_cast<double>(rng() % 3) * scale
                       : g * g * scale + (scale > 4 ? column : 0.0);
      }
    }
    const auto n = static_cast<int64_t>(h.size());
    std::vector<double> want(h.size());
    std::vector<int64_t> want_at(h.size());
    const bool any = brute_force_scaled(h, scale, want, want_at);
    auto height = [&h](int64_t v) { return h[static_cast<size_t>(v)]; };
    const int64_t budget = 4 * n * n;
    SCOPED_TRACE(::testing::Message() << "trial " << trial << " n " << n << " scale " << scale);
    std::vector<double> value(h.size()), rows(h.size()), values(h.size());
    std::vector<int64_t> rows64(h.size());
    const bool windowed = n > 2 * R && any;
    ASSERT_EQ((window_search_line<R, true>(height, scale, n, budget, value.data(), rows.data())),
              windowed);
    ASSERT_EQ((window_search_line<R, false>(height, scale, n, budget, values.data(),
                                            static_cast<double*>(nullptr))),
              windowed);
    windows += windowed;
    for (int64_t q = 0; windowed && q < n; ++q) ASSERT_EQ(values[q], want[q]) << "q " << q;
    ASSERT_EQ((window_search_line<R, true>(height, scale, n, budget, values.data(), rows64.data())),
              windowed);
    for (int64_t q = 0; windowed && q < n; ++q) {
      ASSERT_EQ(value[q], want[q]) << "q " << q;
      ASSERT_EQ(values[q], want[q]) << "q " << q;
      ASSERT_EQ(rows[q], static_cast<double>(want_at[q])) << "q " << q;
      ASSERT_EQ(rows64[q], want_at[q]) << "q " << q;
    }
    ASSERT_EQ(outward_search_line<true>(height, scale, n, budget, value.data(), rows.data()), any);
    outward += any;
    for (int64_t q = 0; any && q < n; ++q) {
      ASSERT_EQ(value[q], want[q]) << "q " << q;
      ASSERT_EQ(rows[q], static_cast<double>(want_at[q])) << "q " << q;
    }
  }
  EXPECT_GT(windows, 2000);
  EXPECT_GT(outward, 3000);
  // a budget of steps too small for the positions far from the one feature
  std::vector<double> h(60, kNoFeature);
  h[0] = 0;
  auto height = [&h](int64_t v) { return h[static_cast<size_t>(v)]; };
  std::vector<double> value(h.size()), rows(h.size());
  EXPECT_FALSE((window_search_line<R, true>(height, 1.0, 60, 100, value.data(), rows.data())));
  EXPECT_TRUE((window_search_line<R, true>(height, 1.0, 60, 60 * 60, value.data(), rows.data())));
}

TEST(EnvelopeLines, WindowAndOutwardSearchesMatchBruteForce) {
  {
    SCOPED_TRACE("sparse reach");
    check_window_and_outward_searches<kWindowReach>();
  }
  {
    SCOPED_TRACE("dense reach");
    check_window_and_outward_searches<kDenseReach>();
  }
}

}  // namespace
}  // namespace hullkit
