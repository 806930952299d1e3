// Calls one kernel of each installed library and checks the results; exits
// 0 when both hold. It includes the headers as an installed package lays
// them out.

#include <cmath>
#include <cstdio>

#include "geometry/capsule_distance.h"
#include "imaging/envelope_transform.h"

int main() {
  int failures = 0;

  // The capsule of (0,0,0) r 2 and (4,0,0) r 1; (2,5,0) lies outside.
  const double c1[] = {0, 0, 0}, c2[] = {4, 0, 0}, p[] = {2, 5, 0};
  const double distance = hullkit::capsule_signed_distance(c1, c2, 2, 1, p, 3);
  if (std::fabs(distance - 3.3412) > 1e-4) {
    std::printf("capsule distance %.6f, expected 3.3412\n", distance);
    ++failures;
  }

  // 3 x 3 image with one feature pixel in the middle (linear index 4).
  const double image[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
  double transform[9], nearest[9];
  hullkit::TransformWorkspace workspace;
  hullkit::init_workspace(workspace, 3, 3, true);
  hullkit::envelope_transform(workspace, image, 0.5, transform, nearest);
  for (int i = 0; i < 9; ++i) {
    const int dr = i % 3 - 1, dc = i / 3 - 1;
    const double expected = std::sqrt(double(dr * dr + dc * dc));
    if (transform[i] != expected || nearest[i] != 4) {
      std::printf("pixel %d: distance %g index %g, expected %g and 4\n", i, transform[i],
                  nearest[i], expected);
      ++failures;
    }
  }

  if (failures == 0) std::printf("consumer: installed hullkit works\n");
  return failures == 0 ? 0 : 1;
}
