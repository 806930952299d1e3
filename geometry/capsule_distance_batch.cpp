#include "geometry/capsule_distance_batch.h"

#include <cmath>

#include "geometry/capsule_distance.h"

namespace hullkit {
namespace {

// The quantities of a 3-D Capsule that do not depend on the query point,
// with the larger sphere first.
struct Capsule3 {
  double c1[3], c2[3], e[3];  // centres and axis e = c2 − c1
  double ee;                  // e·e, summed from 0.0
  double delta;               // r1 − r2
  double k;                   // length of the side
  double length;              // |e|
  double r1, r2;
};

Capsule3 prepare(const double* c1_in, const double* c2_in, double r1_in, double r2_in) {
  const bool exchange = r2_in > r1_in;
  const double* c1 = exchange ? c2_in : c1_in;
  const double* c2 = exchange ? c1_in : c2_in;
  Capsule3 c{};
  c.r1 = exchange ? r2_in : r1_in;
  c.r2 = exchange ? r1_in : r2_in;
  c.ee = 0.0;
  for (int i = 0; i < 3; ++i) {
    c.c1[i] = c1[i];
    c.c2[i] = c2[i];
    c.e[i] = c2[i] - c1[i];
    c.ee += c.e[i] * c.e[i];
  }
  c.delta = c.r1 - c.r2;
  c.k = std::sqrt(c.ee - c.delta * c.delta);
  c.length = std::sqrt(c.ee);
  return c;
}

// capsule_signed_distance for one 3-D point, every region evaluated and the
// right one selected, so that a loop over points has no branches. Each
// value is formed by the same operations, in the same order, as there.
inline double distance3(const Capsule3& c, const double p[3]) {
  const double ew = ((0.0 + c.e[0] * (p[0] - c.c1[0])) + c.e[1] * (p[1] - c.c1[1])) +
                    c.e[2] * (p[2] - c.c1[2]);
  const double t = ew / c.ee;
  double f[3], hh = 0.0, c1f = 0.0, fc2 = 0.0;
  for (int i = 0; i < 3; ++i) {
    f[i] = t * c.e[i] + c.c1[i];
    const double g = p[i] - f[i], a1 = c.c1[i] - f[i], a2 = f[i] - c.c2[i];
    hh += g * g;
    c1f += a1 * a1;
    fc2 += a2 * a2;
  }
  const double h = std::sqrt(hh);
  const double c1_to_foot = std::sqrt(c1f);
  const double foot_to_c2 = std::sqrt(fc2);
  const double v_formula = (h * c.delta) / c.k;
  const double v = ((h == 0) & (c.k == 0)) ? 0.0 : v_formula;

  // Region tests, a later one overriding an earlier one. Bitwise operators
  // and selects between computed values keep the loop free of branches.
  const bool behind_c1 = t <= 0;
  const bool passes_c1_middle = (t > 0) & (t < 1) & (v > c1_to_foot);
  const bool beyond_c2 = (t >= 1) & (foot_to_c2 > v);
  const bool passes_c1_beyond = (t >= 1) & (v > c1_to_foot);
  const bool first = behind_c1 | passes_c1_middle | passes_c1_beyond;
  const bool cap = first | beyond_c2;

  // Side of the cone: skeleton point and local radius.
  double side_s[3], mm = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double shift = (c.e[i] * v) / c.length;
    side_s[i] = f[i] - shift;
    const double m = shift + (c.c2[i] - f[i]);
    mm += m * m;
  }
  const double side_rho = (std::sqrt(mm) * c.delta) / c.length + c.r2;

  double s[3], x[3], ss = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double centre = first ? c.c1[i] : c.c2[i];
    s[i] = cap ? centre : side_s[i];
    x[i] = p[i] - s[i];
    ss += x[i] * x[i];
  }
  const double a = std::sqrt(ss);
  const double radius = first ? c.r1 : c.r2;
  const double rho = cap ? radius : side_rho;
  double bb = 0.0, dd = 0.0;
  for (int i = 0; i < 3; ++i) {
    // A cap forms (x·ρ)/a, the side (x/a)·ρ: one division serves both.
    const double quotient = (cap ? x[i] * rho : x[i]) / a;
    const double q = (cap ? quotient : quotient * rho) + s[i];
    const double qs = q - s[i], pq = p[i] - q;
    bb += qs * qs;
    dd += pq * pq;
  }
  const double b = std::sqrt(bb), distance = std::sqrt(dd);
  const bool inside = (a < b) | (a != a) | (b != b);
  const double result = inside ? -distance : distance;
  return a == 0 ? -rho : result;  // p is its own skeleton point: depth ρ
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(HULLKIT_NO_TARGET_CLONES)
__attribute__((target_clones("avx2", "default")))
#endif
void distances3(const Capsule3& c, const double* points, std::size_t n, double* out) {
#pragma omp simd
  for (std::size_t i = 0; i < n; ++i) out[i] = distance3(c, points + 3 * i);
}

}  // namespace

void capsule_signed_distances(const double* c1, const double* c2, double r1, double r2,
                              const double* points, std::size_t d, std::size_t n, double* out) {
  if (d == 3) {
    distances3(prepare(c1, c2, r1, r2), points, n, out);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = capsule_signed_distance(c1, c2, r1, r2, points + d * i, d);
  }
}

}  // namespace hullkit
