#pragma once
// The two tangent triangles of three spheres: the flat faces of their convex
// hull, a Slab, as project_onto_slab and the slabgap module take them.

#include "geometry/sphere.h"
#include "geometry/vec3.h"

namespace hullkit {

// The triangles (f1, f2, f3) and (g1, g2, g3): vertex i is where sphere i
// touches the tangent plane.
struct SlabFaces {
  Vec3 f[3];
  Vec3 g[3];
  Vec3 normal[2];  // the planes' unit normals n, pointing away from the spheres (written by
                   // slab_tangent_triangles; prepare_slab reads f and g only)
};

// The planes touched by the three spheres (c_i, r_i) with all of them on one
// side: unit normals n with n·c_i + r_i equal for i = 1, 2, 3, touched at
// c_i + r_i n. There are two when the centres are not collinear and no
// sphere lies inside the hull of the other two. The first triangle is the
// one on the side of (c2 − c1) × (c3 − c1), the second on the other side.
//
// n = n0 ± λ m: n0 in the centres' plane solves n0·(c2 − c1) = r1 − r2 and
// n0·(c3 − c1) = r1 − r3, m is the unit normal of the centres' plane and
// λ = √(1 − |n0|²).
//
// Returns false and leaves `faces` unset when there are not two distinct
// tangent planes: collinear (or coincident) centres, |n0| ≥ 1 (a sphere
// inside the hull of the others, or all three touching one line of the
// centres' plane) or a NaN or infinite input. Radii are meant to be ≥ 0.
// Spheres of extreme magnitude (scale_range.h) are solved scaled by a power
// of two: the triangles of the spheres scaled by 2^k are those of the
// spheres times 2^k, bit for bit, from 2^-1000 to 2^1000.
bool slab_tangent_triangles(const Sphere& s1, const Sphere& s2, const Sphere& s3,
                            SlabFaces& faces);

}  // namespace hullkit
