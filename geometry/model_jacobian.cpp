#include "geometry/model_jacobian.h"

#include <cmath>

namespace hullkit {

std::size_t first_bad_feature(const double* k, std::size_t n, std::size_t sphere_count) {
  const double largest = static_cast<double>(sphere_count);
  for (std::size_t i = 0; i < 3 * n; ++i) {
    const double value = k[i];
    if (!(value >= 0 && value <= largest && value == std::floor(value))) return i;
  }
  return 3 * n;
}

int point_jacobian_entries(const double* k, const double* w, const double* n, std::size_t j,
                           std::size_t sphere_count,
                           JacobianEntry (&entries)[kMaxJacobianEntries]) {
  // the distinct spheres and their summed weights
  std::size_t spheres[3];
  double weights[3];
  int distinct = 0;
  for (int i = 0; i < 3; ++i) {
    if (k[3 * j + i] == 0) continue;
    const std::size_t sphere = static_cast<std::size_t>(k[3 * j + i]) - 1;
    int at = 0;
    while (at < distinct && spheres[at] != sphere) ++at;
    if (at == distinct) spheres[distinct] = sphere, weights[distinct++] = 0;
    weights[at] += w[3 * j + i];
  }
  int count = 0;
  for (int i = 0; i < distinct; ++i) {
    const double weight = weights[i];
    for (int a = 0; a < 3; ++a) {
      const double value = -(weight * n[3 * j + a]);
      if (value != 0) entries[count++] = {3 * spheres[i] + a, value};
    }
    if (weight != 0) entries[count++] = {3 * sphere_count + spheres[i], -weight};
  }
  return count;
}

void count_jacobian_entries(const double* k, const double* w, const double* n,
                            std::size_t sphere_count, std::size_t begin, std::size_t end,
                            std::size_t* counts) {
  JacobianEntry entries[kMaxJacobianEntries];
  for (std::size_t j = begin; j < end; ++j) {
    const int count = point_jacobian_entries(k, w, n, j, sphere_count, entries);
    for (int e = 0; e < count; ++e) ++counts[entries[e].column];
  }
}

void write_jacobian_entries(const double* k, const double* w, const double* n,
                            std::size_t sphere_count, std::size_t begin, std::size_t end,
                            std::size_t* next, double* values, std::int64_t* row_numbers) {
  JacobianEntry entries[kMaxJacobianEntries];
  for (std::size_t j = begin; j < end; ++j) {
    const int count = point_jacobian_entries(k, w, n, j, sphere_count, entries);
    for (int e = 0; e < count; ++e) {
      const std::size_t at = next[entries[e].column]++;
      values[at] = entries[e].value;
      row_numbers[at] = static_cast<std::int64_t>(j);
    }
  }
}

void write_chained_jacobian_rows(const double* k, const double* w, const double* n,
                                 std::size_t sphere_count, const double* G, std::size_t m,
                                 std::size_t begin, std::size_t end, std::size_t n_rows,
                                 double* out) {
  const std::size_t parameters = 4 * sphere_count;
  JacobianEntry entries[kMaxJacobianEntries];
  for (std::size_t j = begin; j < end; ++j) {
    const int count = point_jacobian_entries(k, w, n, j, sphere_count, entries);
    for (std::size_t l = 0; l < m; ++l) {
      const double* column = G + parameters * l;
      double sum = 0;
      for (int e = 0; e < count; ++e) sum += entries[e].value * column[entries[e].column];
      out[j + n_rows * l] = sum;
    }
  }
}

}  // namespace hullkit
