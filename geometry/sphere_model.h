#pragma once
// A model made of spheres joined by Capsules (pairs of spheres) and Slabs
// (triples), prepared once for many point queries: each part keeps what its
// signed distance and its projection need, and a bounding box from which a
// lower bound of its signed distance follows.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "geometry/box.h"
#include "geometry/capsule_projection.h"
#include "geometry/far_point.h"
#include "geometry/slab_projection.h"
#include "geometry/vec3.h"

namespace hullkit {

enum class PartShape : std::uint8_t { capsule, slab };

constexpr int kSlabBoundDirections = 11;

// A Slab part's own form: its prepared geometry, and the unit directions w
// of its lower bound with max_i (c_i·w + r_i) at each: its tangent planes'
// normals, and around each edge its outward normal in the centres' plane
// and the two halfway to the planes' normals.
struct SlabPart {
  SlabGeometry geometry;
  Vec3 bound_directions[kSlabBoundDirections];
  double bound_support[kSlabBoundDirections];
};

// One part, prepared: its spheres, and the number of its own form among the
// model's `capsules` (a PreparedCapsule, in the part's frame) or `slabs`.
// A Capsule keeps its spheres in the caller's order (the order its signed
// distance is computed in); a Slab keeps its tangent triangles from
// slab_tangent_triangles. A Slab that is a Capsule in disguise (one sphere
// inside the Capsule of the other two) is stored as that Capsule.
struct ModelPart {
  PartShape shape;
  std::uint32_t form;        // in SphereModel::capsules or SphereModel::slabs
  std::uint32_t spheres[3];  // 0-based sphere numbers; a Capsule's third repeats its second
  Vec3 centres[3];           // of those spheres
  double radii[3];
  // The projection works in the part's frame: its spheres times to_frame, a
  // power of two (1 unless their magnitudes need scaling, scale_range.h;
  // a Slab's is its SlabGeometry's), results times from_frame, exactly.
  double to_frame, from_frame;
  double frame_magnitude;  // the largest |centre coordinate| + radius in the frame
  FarField far;       // points this far are projected from their stand-ins (far_point.h)
  Box bounds;         // holds every sphere of the part
  double max_radius;  // no point lies deeper than this inside the part
};

// An allocator whose vectors leave new elements of a trivial type as they
// are (no zeroing): the room for a model's parts is written by their
// preparation, on several threads, and is first touched there.
template <class T>
struct LeftUninitialised : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = LeftUninitialised<U>;
  };
  LeftUninitialised() = default;
  template <class U>
  LeftUninitialised(const LeftUninitialised<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    static_assert(std::is_trivially_default_constructible<U>::value, "left as it is");
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

struct SphereModel {
  // the Capsules in the caller's order, then the Slabs
  std::vector<ModelPart, LeftUninitialised<ModelPart>> parts;
  // The parts' forms: Capsule j's is capsules[j], Slab j's slabs[j], or
  // capsules[M + j] when it is a Capsule (the other entries are unused).
  std::vector<PreparedCapsule, LeftUninitialised<PreparedCapsule>> capsules;
  std::vector<SlabPart, LeftUninitialised<SlabPart>> slabs;
  double scale;           // largest |centre coordinate| + radius over the spheres used
  bool tiny_coordinates;  // a centre coordinate x with 0 < |x| < kTinyCoordinate
                          // (geometry/internal/constants.h)
};

enum class ModelProblem {
  none,
  degenerate_capsule,  // coincident centres, or one sphere inside (or touching from inside) the
                       // other
  degenerate_slab,     // no two tangent planes, and no sphere inside the Capsule of the other two
};

struct ModelCheck {
  ModelProblem problem;
  std::size_t column;  // 0-based column of the refused Capsule or Slab
};

// Prepares the model of `sphere_count` spheres (centres: 3 × S column-major;
// radii finite and ≥ 0, centres finite: the caller checks), with Capsules
// given as 2 × M and Slabs as 3 × K 0-based sphere numbers below S
// (column-major). Parts are numbered Capsules first, then Slabs.
//
// A Slab whose spheres have two tangent planes is a Slab. Otherwise, when
// one of its spheres (tried in triangle order) lies inside the Capsule of
// the other two (signed distance of its centre to that Capsule plus its
// radius at most a rounding margin), it is that Capsule, its two spheres in
// triangle order. Any other Slab, and any Capsule (given or taken from a
// Slab) whose centres are at most |r1 − r2| apart, is refused: the result
// names the first refused column, Capsules before Slabs, and `model` is
// then incomplete. Such parts would have no well-defined distance (NaN).
ModelCheck prepare_sphere_model(const double* centres, const double* radii,
                                std::size_t sphere_count, const std::uint32_t* capsules,
                                std::size_t capsule_count, const std::uint32_t* slabs,
                                std::size_t slab_count, SphereModel& model);

// The same in steps that threads may share: start_sphere_model takes the
// model's scale from its spheres and makes room for its parts, then
// prepare_model_parts prepares parts begin … end − 1 (Capsules 0 … M − 1,
// then Slabs), each writing only its own part and form, so that disjoint
// ranges may be prepared at once. Its result names the first refused part of
// the range; the model's is the lowest-numbered over all ranges.
void start_sphere_model(const double* centres, const double* radii, std::size_t sphere_count,
                        std::size_t capsule_count, std::size_t slab_count, SphereModel& model);
ModelCheck prepare_model_parts(const double* centres, const double* radii,
                               const std::uint32_t* capsules, std::size_t capsule_count,
                               const std::uint32_t* slabs, std::size_t slab_count,
                               std::size_t begin, std::size_t end, SphereModel& model);

// Part `part` (0-based) of the model: its signed distance to p, bit for bit
// as capsule_signed_distance (in 3-D) or slab_signed_distance give it:
// negative inside.
double part_signed_distance(const SphereModel& model, std::uint32_t part, const Vec3& p);

// A lower bound of part_signed_distance(model, part, p), before rounding: the
// signed distance of p to half-spaces that hold the part, p·w − max_i
// (c_i·w + r_i) for unit w (the support function): the part's box (never
// below minus its largest radius, the deepest a point can lie in a hull of
// balls), and for a Slab the eleven directions of bound_directions (exact
// over its faces, within about 8% of the local radius around its edges).
// Once the box's bound exceeds `enough` the rest is skipped; a Capsule,
// whose own distance costs about as much as a tighter bound, has its box
// alone. NaN for a NaN point.
double part_lower_bound(const SphereModel& model, std::uint32_t part, const Vec3& p,
                        double enough);

// The closest point of the part's surface to p, its skeleton point and the
// spheres of the feature it lies on, with the weights of the skeleton point
// over them: s = Σ weights[i] · c(feature[i]) and the local radius
// ρ = Σ weights[i] · r(feature[i]), to rounding (1 for a cap; on a side 1 − λ
// and λ, the fraction λ of the way from the first sphere to the second; on a
// face the barycentric weights of s in the centres' triangle). The spheres
// of a hull of balls interpolated this way are the ones the hull is the
// union of, so these weights are also the derivatives of the part's signed
// distance with respect to the spheres' radii, negated.
struct PartProjection {
  Vec3 surface_point;
  Vec3 skeleton_point;
  std::uint32_t feature[3];  // 0-based sphere numbers
  int feature_size;  // 1 (a sphere's cap), 2 (a Capsule's or a Slab edge's side), 3 (a face)
  double weights[3];  // of the first feature_size spheres; the rest 0
};

// The surface point lies on the ray from the skeleton point through p at
// the part's local radius: a cap's skeleton point is its centre, a side's
// lies on the axis (project_onto_capsule, plain form), a face's is the
// point of the centres' plane from which the face's normal reaches the
// surface point. The Slab's answer is project_onto_slab's (the same that
// decides its signed distance), with that skeleton point for its faces.
//
// A point within kOnSkeleton (internal/constants.h) of the coordinates'
// magnitude from its skeleton point (on an axis, at a centre, up to
// rounding) has no ray: its surface point is taken at the same local radius
// on the part's boundary, in a fixed direction: a cap's where its sphere
// stands out of the others (away from its neighbours), a side's along the
// side's normal in a fixed plane through the axis (for a Slab its centres'
// plane, on the side away from the third centre). Computed in the part's frame: the answer for the
// part and p scaled by 2^k is the answer times 2^k. A point far from the
// part is projected from its stand-in (far_point.h): q and s are finite,
// |p − q| the distance to rounding.
PartProjection project_onto_part(const SphereModel& model, std::uint32_t part, const Vec3& p);

// A part's kernel answer for a point p, in the part's frame: a Capsule's
// plain projection of p (project_onto_capsule on its PreparedCapsule), or a
// Slab's projection of to_frame · p (project_onto_slab_in_frame), as a
// search that evaluated the part keeps it; `known` false where it kept none.
// A Capsule's feature is not read.
struct PartHit {
  SlabProjection projection;
  bool known;
};

// project_onto_part(model, part, p_i) for the n points p_i (columns of the
// 3 × n column-major `points`), bit for bit, the kernels' projections
// computed for several points at a time (projection_batch.h).
void project_onto_part(const SphereModel& model, std::uint32_t part, const double* points,
                       std::size_t n, PartProjection* out);

// out = project_onto_part(model, part, p), bit for bit, from the part's
// kernel answer for p when it is known and p is not far from the part (a
// far point is projected from its stand-in); false, and `out` untouched,
// otherwise.
bool project_onto_part(const SphereModel& model, std::uint32_t part, const Vec3& p,
                       const PartHit& hit, PartProjection& out);

// The same without that replacement: the kernels' own answer.
PartProjection project_onto_part_as_computed(const SphereModel& model, std::uint32_t part,
                                            const Vec3& p);

}  // namespace hullkit
