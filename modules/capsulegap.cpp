// distances = capsulegap(c1, c2, r1, r2, points)
//
// Signed distances of the d × N points (one per column) to the Capsule of
// the d-dimensional spheres (c1, r1) and (c2, r2): an N × 1 column, negative
// inside. d is the row count of c1.

#include <algorithm>
#include <cstddef>

#include "geometry/capsule_distance_batch.h"
#include "host/module_entry.h"
#include "host/fresh_pages.h"
#include "host/parallel_call.h"

using namespace hullkit;

namespace {

void capsulegap_body(host::GatewayCall& call) {
  call.require_inputs(5, "distances = capsulegap(c1, c2, r1, r2, points)");
  call.allow_outputs(1);
  // d is fixed by the first centre's rows: a d × 1 column.
  const std::size_t d = call.rows(1);  // the row count alone, no data read
  const double* c1 = call.doubles(1, "centre c1", d);
  const double* c2 = call.doubles(2, "centre c2", d);
  const double r1 = call.scalar(3, "radius r1");
  const double r2 = call.scalar(4, "radius r2");
  const double* points = call.matrix_with_rows(
      5, "query points", d,
      ", as many as argument 1 (centre c1) has; pass the centres as d x 1 columns");
  const std::size_t n = call.columns(5);

  // Chunks of about 3072 coordinates (1024 points in 3-D, some 17 us of
  // work): a second thread pays from chunks of some 256 points on
  // (bench/parallel_threshold_bench), and 10^4 points then make ten
  // chunks. A call of more than one chunk takes a worker per chunk.
  const std::size_t chunk = std::max<std::size_t>(1, 3072 / std::max<std::size_t>(d, 1));
  double* distances = call.make_column(1, n);
  host::prefer_large_pages(distances, n);
  host::parallel_over(call, n, chunk, [&](int, std::size_t begin, std::size_t end) {
    capsule_signed_distances(c1, c2, r1, r2, points + d * begin, d, end - begin, distances + begin);
  });
}

}  // namespace

HULLKIT_MODULE(capsulegap, capsulegap_body)
