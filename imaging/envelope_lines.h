#pragma once
// The one-dimensional transforms the separable distance transform runs on
// its lines (imaging/distance_transform.cpp): the nearest feature along a
// line of samples, the lower envelope of parabolas (Euclidean) and the
// lower envelope of the city-block and chessboard cones. Each works on one
// line of doubles in place and writes the position it chose for every
// sample; the caller gathers lines and scatters the results.
//
// Heights are whole numbers held in doubles (exact below 2^53), or, under a
// spacing, non-negative doubles; kNoFeature marks a sample that no feature
// reaches, which never wins against a finite one.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "imaging/exact_fraction.h"

namespace hullkit {

// Height of a sample that no feature reaches: the largest finite double.
constexpr double kNoFeature = DBL_MAX;
// Distance of every pixel of an image without features.
constexpr double kRootOfNoFeature = 1.3407807929942596e154;  // sqrt(DBL_MAX)

// Sentinels for "no feature on this side" in the line scans; far enough
// out that every real feature is nearer, small enough not to overflow.
constexpr std::int64_t kNoneAbove = -(std::int64_t{1} << 62);
constexpr std::int64_t kNoneBelow = std::int64_t{1} << 62;

// Nearest feature along a line of n >= 1 samples, those q with
// is_feature(q). Between the two scans the position of the nearest feature
// at or before q is kept through keep(q, position) and read back by
// kept(q) (kNoneAbove for none). Then emit(q, gap, v) receives, for every q
// from n - 1 down, |q - v| for the nearest feature position v (the smaller
// v at a tie). A line without features emits nothing and returns false.
// Selections by mask rather than by branch: at half density a branch would
// be mispredicted at random.
template <class IsFeature, class Keep, class Kept, class Emit>
bool nearest_feature_line(std::int64_t n, IsFeature is_feature, Keep keep, Kept kept, Emit emit) {
  std::int64_t above = kNoneAbove;
  for (std::int64_t q = 0; q < n; ++q) {
    const std::int64_t feature = -static_cast<std::int64_t>(is_feature(q));
    above ^= (above ^ q) & feature;
    keep(q, above);
  }
  if (above == kNoneAbove) return false;
  std::int64_t below = kNoneBelow;
  for (std::int64_t q = n - 1; q >= 0; --q) {
    const std::int64_t up = kept(q);
    // multiply, not select: compilers turn a select here back into a branch
    below -= (below - q) * static_cast<std::int64_t>(up == q);
    const std::int64_t up_gap = q - up;
    const std::int64_t down_gap = below - q;
    // a tie goes to the smaller position
    const std::int64_t take_down = -static_cast<std::int64_t>(down_gap < up_gap);
    emit(q, up_gap ^ ((up_gap ^ down_gap) & take_down), up ^ ((up ^ below) & take_down));
  }
  return true;
}

// Scratch of one line's envelope: parabola k has its apex at apex[k],
// height[k], level[k] = apex^2 + height (scaled by the spacing), and serves
// the positions q with num[k] / den[k] < q <= num[k + 1] / den[k + 1];
// start[k] is the first position it serves.
template <class Level, class Den>
struct EnvelopeScratch {
  std::unique_ptr<std::int64_t[]> apex;
  std::unique_ptr<Level[]> height;
  std::unique_ptr<Level[]> level;
  std::unique_ptr<Level[]> num;
  std::unique_ptr<Den[]> den;
  std::unique_ptr<std::int64_t[]> start;
  // first_owner[q]: the parabola whose first served position is q, 0 for
  // none; all zeros between lines (n + 2 entries).
  std::unique_ptr<std::int64_t[]> first_owner;
};

// Exact arithmetic of the Euclidean envelope over whole-numbered heights,
// in the width Fraction (exact_fraction.h). gap_input: the line holds gaps
// along one earlier axis, whose squares are the heights; otherwise it
// holds the squared distances themselves. final_root: the result is the
// square root of the squared distance, otherwise the squared distance.
template <class Fraction>
struct WholeArithmetic {
  using Level = typename Fraction::Level;
  using Den = std::int64_t;
  // (q - v)^2 + h(v) is exact in double (levels below 2^41)
  static constexpr bool kExactInDouble = std::is_same<Fraction, NarrowFraction>::value;
  bool gap_input;
  bool final_root;

  Level height(double input) const {
    const auto g = static_cast<Level>(static_cast<std::int64_t>(input));
    return gap_input ? g * g : g;
  }
  Level level(std::int64_t q, Level h) const { return static_cast<Level>(q) * q + h; }
  Den den(std::int64_t q, std::int64_t v) const { return 2 * (q - v); }
  bool at_least(Level num_a, Den den_a, Level num_b, Den den_b) const {
    return Fraction::at_least(num_a, den_a, num_b, den_b);
  }
  std::int64_t first_position(Level num, Den den, std::int64_t n) const {
    return Fraction::first_position(num, den, n);
  }
  template <bool Root>
  double result(std::int64_t offset, Level h) const {
    const auto f = static_cast<Level>(offset) * offset + h;
    return Root ? std::sqrt(static_cast<double>(f)) : static_cast<double>(f);
  }
};

// The Euclidean envelope along an axis of spacing `step`, in long double.
// Heights are squared lengths (the gaps of an earlier axis of spacing
// gap_step, squared, when gap_input); the squared distance at q is
// (step (q - v))^2 + h(v) in long double, rounded once to double, and the
// result is its correctly rounded square root when final_root. Where every
// term and sum is exact in double, the long double ones are too, and the
// result is correctly rounded from the exact distance.
struct SpacedArithmetic {
  using Level = long double;
  using Den = long double;
  static constexpr bool kExactInDouble = false;
  bool gap_input;
  bool final_root;
  long double step;
  long double gap_step;

  Level height(double input) const {
    const long double length = gap_step * static_cast<long double>(input);
    return gap_input ? length * length : static_cast<long double>(input);
  }
  Level level(std::int64_t q, Level h) const {
    const long double x = step * static_cast<long double>(q);
    return x * x + h;
  }
  Den den(std::int64_t q, std::int64_t v) const {
    return 2 * step * step * static_cast<long double>(q - v);
  }
  bool at_least(Level num_a, Den den_a, Level num_b, Den den_b) const {
    return num_a / den_a >= num_b / den_b;
  }
  std::int64_t first_position(Level num, Den den, std::int64_t n) const {
    const long double bound = num / den;
    if (bound < 0) return 0;
    return static_cast<std::int64_t>(std::min(bound, static_cast<long double>(n))) + 1;
  }
  template <bool Root>
  double result(std::int64_t offset, Level h) const {
    const long double x = step * static_cast<long double>(offset);
    const auto f = static_cast<double>(x * x + h);
    return Root ? std::sqrt(f) : f;
  }
};

// Lower envelope of the parabolas y = (x - v)^2 + h(v) over a line of n
// samples, in Arith's arithmetic. Replaces each sample by
// arith.result(q - v(q), h(v(q))) and writes v(q) to choice[q] when
// WithChoice. Each bound is kept as the fraction num / den (den > 0) of the
// intersection of two parabolas, so the removal test bound >= s compares
// fractions. Tie rules: a parabola leaves the envelope when its start bound
// is >= the new intersection, and a position on a bound stays with the
// parabola of the smaller position. Returns false, writing nothing, when
// every sample is kNoFeature.
//
// Where the plain envelope (bounds ((q^2 + h(q)) - (v^2 + h(v))) / (2 (q -
// v)) rounded once to double) is exact, it decides every position alike:
// its rounded bounds RN(a) < RN(b) give a < b, and where RN(a) = RN(b) with
// a < b it removes a parabola that would serve (a, b], an interval that
// holds no position (see NarrowFraction::first_position); removing a
// parabola that wins at no position leaves the winner at every position.
//
// The work is split in two steps for callers that sweep several lines
// together: parabola_envelope_marks builds the envelope of a line and
// marks in e.first_owner the first position each parabola serves;
// parabola_envelope_sweep (or the caller, followed by clear_envelope_marks)
// then gives every position its parabola.

// Builds the envelope of the line's samples into e and marks each
// parabola's first served position; returns the index k of the last
// parabola, or -1 (nothing built or marked) when every sample is
// kNoFeature. Owner of position q: the running maximum of first_owner up
// to q, starting from parabola 0.
template <class Arith>
std::int64_t parabola_envelope_marks(const Arith& arith, const double* line, std::int64_t n,
                                     EnvelopeScratch<typename Arith::Level, typename Arith::Den>& e) {
  using Level = typename Arith::Level;
  using Den = typename Arith::Den;
  std::int64_t* const apex = e.apex.get();
  Level* const height = e.height.get();
  Level* const level = e.level.get();
  Level* const num = e.num.get();
  Den* const den = e.den.get();
  std::int64_t* const start = e.start.get();
  std::int64_t* const first_owner = e.first_owner.get();
  std::int64_t k = -1;
  for (std::int64_t q = 0; q < n; ++q) {
    const double sample = line[q];
    if (sample == kNoFeature) continue;
    const Level height_q = arith.height(sample);
    const Level level_q = arith.level(q, height_q);
    if (k < 0) {
      // first finite height: bottom of the stack, serving from position 0
      k = 0;
      apex[0] = q;
      height[0] = height_q;
      level[0] = level_q;
      continue;
    }
    // s = s_num / s_den: where the parabola of q meets the one of apex[k]
    Level s_num = level_q - level[k];
    Den s_den = arith.den(q, apex[k]);
    while (k > 0 && arith.at_least(num[k], den[k], s_num, s_den)) {
      --k;
      s_num = level_q - level[k];
      s_den = arith.den(q, apex[k]);
    }
    ++k;
    apex[k] = q;
    height[k] = height_q;
    level[k] = level_q;
    num[k] = s_num;
    den[k] = s_den;
  }
  if (k < 0) return -1;
  // Position q belongs to the last parabola j whose bound < q (the bounds
  // rise strictly from j = 1 on). Parabola j >= 1 marks the first position
  // it serves, and a running maximum of the marks gives each position its
  // parabola without a data-dependent branch: at half density parabolas
  // serve one or two positions each, and a loop that steps k until q
  // passes a bound was mispredicted about once a position.
  for (std::int64_t j = 1; j <= k; ++j) {
    start[j] = arith.first_position(num[j], den[j], n);
    first_owner[start[j]] = j;
  }
  return k;
}

// Back to all zeros for the next line, after the sweep of an envelope of
// last parabola k.
template <class Level, class Den>
void clear_envelope_marks(EnvelopeScratch<Level, Den>& e, std::int64_t k) {
  for (std::int64_t j = 1; j <= k; ++j) e.first_owner[e.start[j]] = 0;
}

// The sweep takes a loop per parabola where they serve runs of this many
// positions or more on average (a sparse line: each run's loop ends with
// one mispredicted branch, where the per-position sweep pays its gathers
// and a scalar root at every position).
constexpr std::int64_t kLongRuns = 8;

// The sweep of one line after parabola_envelope_marks returned k >= 0:
// writes the results into line and the chosen positions into choice.
template <bool WithChoice, class Arith>
void parabola_envelope_sweep(const Arith& arith, double* line, std::int64_t n,
                             EnvelopeScratch<typename Arith::Level, typename Arith::Den>& e,
                             std::int64_t k, double* choice) {
  const std::int64_t* const apex = e.apex.get();
  const typename Arith::Level* const height = e.height.get();
  const std::int64_t* const first_owner = e.first_owner.get();
  if (Arith::kExactInDouble && (k + 1) * kLongRuns <= n) {
    // Few parabolas, each serving a long run of positions: a loop per
    // run, with v and h(v) fixed, which the compiler turns into vector
    // operations (the sums are exact in double, so the same values as the
    // per-position sweep). The marks are cleared on the way.
    const std::int64_t* const start = e.start.get();
    std::int64_t* const marks = e.first_owner.get();
    auto runs = [&](auto root) {
      for (std::int64_t j = 0; j <= k; ++j) {
        const std::int64_t from = j == 0 ? 0 : start[j];
        const std::int64_t to = j == k ? n : std::min(start[j + 1], n);
        if (j > 0) marks[start[j]] = 0;
        if (from >= to) continue;  // a parabola that serves no position
        const double v = static_cast<double>(apex[j]);
        const double h = static_cast<double>(height[j]);
        const double d0 = static_cast<double>(from) - v;
        double* const out = line + from;
        // 32-bit steps (narrow lines are shorter than 2^20), whose
        // conversion to double is a vector one
        const auto length = static_cast<std::int32_t>(to - from);
        for (std::int32_t i = 0; i < length; ++i) {
          const double d = d0 + static_cast<double>(i);
          const double f = d * d + h;
          out[i] = decltype(root)::value ? std::sqrt(f) : f;
        }
        if (WithChoice) std::fill(choice + from, choice + to, v);
      }
    };
    if (arith.final_root) {
      runs(std::true_type{});
    } else {
      runs(std::false_type{});
    }
    return;
  }
  auto sweep = [&](auto root) {
    std::int64_t owner = 0;
    for (std::int64_t q = 0; q < n; ++q) {
      owner = std::max(owner, first_owner[q]);
      line[q] = arith.template result<decltype(root)::value>(q - apex[owner], height[owner]);
      if (WithChoice) choice[q] = static_cast<double>(apex[owner]);
    }
  };
  if (arith.final_root) {
    sweep(std::true_type{});
  } else {
    sweep(std::false_type{});
  }
  clear_envelope_marks(e, k);
}

template <bool WithChoice, class Arith>
bool parabola_envelope_line(const Arith& arith, double* line, std::int64_t n,
                            EnvelopeScratch<typename Arith::Level, typename Arith::Den>& e,
                            double* choice) {
  const std::int64_t k = parabola_envelope_marks(arith, line, n, e);
  if (k < 0) return false;
  parabola_envelope_sweep<WithChoice>(arith, line, n, e, k, choice);
  return true;
}

// Steps d, d + 1, ... of the outward search of position q over the
// parabolas scale (x - v)^2 + h(v) of a line of n samples, from the best
// value and its position within d - 1 of q: stops once scale d^2 exceeds
// best (every height is at least 0); the smaller v at a tie. False when it
// runs out of budget (one step a distance) or sees the whole line without a
// feature.
template <class Height>
bool search_on(Height h, double scale, std::int64_t n, std::int64_t q, std::int64_t d,
               double& best, std::int64_t& at, std::int64_t& budget) {
  for (;; ++d) {
    const double dd = static_cast<double>(d * d) * scale;
    if (dd > best) return true;
    // positions left of q - d + 1 and right of q + d - 1 are all seen
    if (q - d < 0 && q + d >= n) return best < kNoFeature;
    if (--budget < 0) return false;
    if (q - d >= 0) {
      const double left = dd + h(q - d);
      if (left <= best) {
        best = left;
        at = q - d;
      }
    }
    if (q + d < n) {
      const double right = dd + h(q + d);
      if (right < best) {
        best = right;
        at = q + d;
      }
    }
  }
}

// Nearest parabola of every position by a search outward from it, over
// the parabolas scale (x - v)^2 + h(v) of a line of n samples whose
// heights h(v) and sums are exact in double (kNoFeature for none): position
// q takes the v minimising scale (q - v)^2 + h(v), the smaller v at a tie,
// as the envelope does. The search of q costs about the distance: near
// features (a dense image) cheaper than the envelope, far from them
// dearer. It gives up, returning false with value and choice partly
// written, when the searches of the line would take more than `budget`
// steps beyond the first, or when the line has no feature. value[q]
// receives the smallest value, choice[q] the position when WithChoice.
template <bool WithChoice, class Height, class Choice>
bool outward_search_line(Height h, double scale, std::int64_t n, std::int64_t budget,
                         double* value, Choice* choice) {
  for (std::int64_t q = 0; q < n; ++q) {
    double best = h(q);
    std::int64_t at = q;
    std::int64_t d = 1;
    if (q >= 1 && q + 1 < n) {
      // the first step without branches: at half density it decides
      // nearly every position
      const double left = scale + h(q - 1);
      const bool take_left = left <= best;
      best = take_left ? left : best;
      at = take_left ? q - 1 : at;
      const double right = scale + h(q + 1);
      const bool take_right = right < best;
      best = take_right ? right : best;
      at = take_right ? q + 1 : at;
      d = 2;
    }
    if (!search_on(h, scale, n, q, d, best, at, budget)) return false;
    value[q] = best;
    if (WithChoice) choice[q] = static_cast<Choice>(at);
  }
  return true;
}

// floor(t) for 0 <= t < 2^52, by the rounding of t + 2^52: in operations
// that vectorise, where std::floor does not (without SSE4.1).
inline double floor_of_small(double t) {
  constexpr double kShift = 4503599627370496.0;  // 2^52
  const double r = (t + kShift) - kShift;
  return r > t ? r - 1.0 : r;
}

// The window of the lines too sparse for outward_search_line: at 1%
// features most positions of an image have one within 8.
constexpr std::int64_t kWindowReach = 8;
// The window of the dense lines: at a quarter of the rows features or
// more, nearly every position has a value below 9 scale within 2 (and the
// few others search on from 3).
constexpr std::int64_t kDenseReach = 2;

// The same minimum for a sparse line of whole-numbered heights (kNoFeature
// or infinity for none), first over the window |q - v| <= Reach in vector
// operations, one loop over the positions with the whole window of each. A
// window minimum below scale (Reach + 1)^2 is the line's (every v further
// out adds at least that); a position at or above it takes the outward
// search on from Reach + 1. With a choice each candidate is the one number
// h(v) + scale (v - q)^2 + (v - q + Reach) / 32: the smaller value first
// and at a tie the smaller v, in a single minimum. A candidate below 2^47
// is exact (scale (Reach + 1)^2 must be below that); a larger one rounds
// to at least 2^47 and decides nothing, and a position whose window holds
// only such ones searches afresh. Gives up, returning false with value and
// choice partly written, when the outward searches take more than
// `budget` steps, when the line has no feature, or when it is too short
// for the window (n <= 2 Reach). n < 2^31.
template <std::int64_t Reach, bool WithChoice, class Height, class Choice>
bool window_search_line(Height h, double scale, std::int64_t n, std::int64_t budget,
                        double* value, Choice* choice) {
  static_assert(2 * Reach + 1 <= 32, "an offset takes 5 bits");
  if (n <= 2 * Reach) return false;
  const double decided = static_cast<double>((Reach + 1) * (Reach + 1)) * scale;
  const double tag = WithChoice ? 1.0 / 32.0 : 0.0;
  // the candidate from v = q - Reach + j adds add[j] (a minimum is the same
  // in any order: no candidate is NaN)
  double add[2 * Reach + 1];
  for (std::int64_t j = 0; j <= 2 * Reach; ++j) {
    const std::int64_t d = j - Reach;
    add[j] = static_cast<double>(d * d) * scale + tag * static_cast<double>(j);
  }
  auto at_edge = [&](std::int64_t q) {
    double best = h(q) + add[Reach];
    for (std::int64_t j = 0; j <= 2 * Reach; ++j) {
      const std::int64_t v = q - Reach + j;
      if (v >= 0 && v < n) best = std::min(best, h(v) + add[j]);
    }
    value[q] = best;
  };
  for (std::int64_t q = 0; q < Reach; ++q) at_edge(q);
  // within the line, the whole window of a position in registers: the
  // compiler unrolls the loop over j (2 Reach steps, at most 16 here) and
  // vectorises the one over q
  for (std::int64_t q = Reach; q < n - Reach; ++q) {
    double best = h(q - Reach) + add[0];
    for (std::int64_t j = 1; j <= 2 * Reach; ++j) best = std::min(best, h(q - Reach + j) + add[j]);
    value[q] = best;
  }
  for (std::int64_t q = n - Reach; q < n; ++q) at_edge(q);
  // Exact below 2^47: the window's minimum and its position, decoded in
  // vector operations where the positions are doubles. From there the
  // outward search goes on past the window where the minimum is not
  // decided, and starts afresh where it is not exact.
  constexpr double kExact = 140737488355328.0;  // 2^47
  constexpr bool kVectorDecode = WithChoice && std::is_same<Choice, double>::value;
  if (kVectorDecode) {
    for (std::int64_t q = 0; q < n; ++q) {
      const double t = value[q];
      const double best = floor_of_small(t);
      // 32-bit positions, whose conversion is a vector one
      const auto row = static_cast<double>(static_cast<std::int32_t>(q - Reach));
      const double at = row + (t - best) * 32.0;
      value[q] = t < kExact ? best : t;
      choice[q] = static_cast<Choice>(at);
    }
  }
  for (std::int64_t q = 0; q < n; ++q) {
    double best = value[q];
    std::int64_t at = q;
    if (WithChoice && !kVectorDecode && best < kExact) {
      const double t = best;
      best = std::floor(t);
      at = q - Reach + static_cast<std::int64_t>((t - best) * 32.0);
      value[q] = best;
      choice[q] = static_cast<Choice>(at);
    }
    if (best < decided) continue;
    std::int64_t d = Reach + 1;
    if (best >= kExact) {
      best = h(q);
      d = 1;
    } else if (kVectorDecode) {
      at = static_cast<std::int64_t>(choice[q]);
    }
    if (!search_on(h, scale, n, q, d, best, at, budget)) return false;
    value[q] = best;
    if (WithChoice) choice[q] = static_cast<Choice>(at);
  }
  return true;
}

// The outward search over the squared distances (q - v)^2 + h(v) of a
// narrow envelope line, h(v) the squared sample when gap_input and the
// sample otherwise.
template <bool WithChoice>
bool parabola_local_line(bool gap_input, const double* line, std::int64_t n, std::int64_t budget,
                         double* value, double* choice) {
  auto h = [&](std::int64_t v) {
    const double sample = line[v];
    return gap_input ? sample * sample : sample;
  };
  return outward_search_line<WithChoice>(h, 1.0, n, budget, value, choice);
}

// The city-block (|x - v| + h(v)) and chessboard (max(|x - v|, h(v)))
// cones of whole-numbered heights.
struct CityBlockCone {
  static std::int64_t at(std::int64_t x, std::int64_t v, std::int64_t h) {
    return (x > v ? x - v : v - x) + h;
  }
};
struct ChessboardCone {
  static std::int64_t at(std::int64_t x, std::int64_t v, std::int64_t h) {
    return std::max(x > v ? x - v : v - x, h);
  }
};

// Lower envelope of the cones of a line: every sample becomes min over v of
// Cone::at(q, v, h(v)), v(q) the smallest minimising position. For two
// positions v < u the positions where u is strictly lower form a suffix of
// the line for either cone, so the envelope is a stack of positions with
// their first served positions, each found by bisection. apex and start
// hold n entries each.
template <class Cone, bool WithChoice>
bool cone_envelope_line(double* line, std::int64_t n, std::int64_t* apex, std::int64_t* start,
                        std::int64_t* height, double* choice) {
  std::int64_t k = -1;
  for (std::int64_t u = 0; u < n; ++u) {
    if (line[u] == kNoFeature) continue;
    const auto h = static_cast<std::int64_t>(line[u]);
    while (k >= 0 &&
           Cone::at(start[k], u, h) < Cone::at(start[k], apex[k], height[k])) {
      --k;
    }
    if (k < 0) {
      k = 0;
      apex[0] = u;
      start[0] = 0;
      height[0] = h;
      continue;
    }
    // first x > start[k] where u is strictly lower than apex[k], or n
    std::int64_t low = start[k] + 1, high = n;
    while (low < high) {
      const std::int64_t middle = low + (high - low) / 2;
      if (Cone::at(middle, u, h) < Cone::at(middle, apex[k], height[k])) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    if (low < n) {
      ++k;
      apex[k] = u;
      start[k] = low;
      height[k] = h;
    }
  }
  if (k < 0) return false;
  std::int64_t j = 0;
  for (std::int64_t q = 0; q < n; ++q) {
    while (j < k && start[j + 1] <= q) ++j;
    line[q] = static_cast<double>(Cone::at(q, apex[j], height[j]));
    if (WithChoice) choice[q] = static_cast<double>(apex[j]);
  }
  return true;
}

}  // namespace hullkit
