#pragma once
// The constants and margins of the kernels, each named after the rule it
// serves, with the reason for its value. Every geometric comparison is
// exact; the margins below are the only places a rule allows for rounding,
// and each says what it decides. Nothing else in the kernels is a tolerance.

#include <limits>

namespace hullkit {

// The spacing of doubles at 1 and the largest finite double.
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr double kLargestDouble = std::numeric_limits<double>::max();

// ---- Range of the arithmetic (internal/scale_range.h) ----
//
// The magnitudes a call may have without being scaled by a power of two,
// for products of two inputs (squares: lengths, dot products) and of four
// (the triangle's normal equations). At the top a product of the inputs
// stays below 2^960; at the bottom a product of differences of nearby
// inputs (a difference is at least 2^-52 of its inputs) stays normal, above
// 2^-1022, with a margin.
constexpr double kUnscaledTop2 = 0x1p480;
constexpr double kUnscaledBottom2 = 0x1p-400;
constexpr double kUnscaledTop4 = 0x1p240;
constexpr double kUnscaledBottom4 = 0x1p-180;

// ---- Capsule ----
//
// capsulesnap's inside flag asks for a depth of at least one millionth, in
// the caller's units: inside when |p - s| - |q - s| <= kInsideDepth (the
// double nearest to -1e-6), or when that difference is NaN. The only margin
// a module's output shows.
constexpr double kInsideDepth = -1e-6;

// Below this fraction of the call's largest magnitude, |p - s| is too small
// for the direction (p - s)/|p - s|: the rounding of the foot on the axis
// (a unit in the last place of the coordinates) tilts it. The full
// projection then places the side's surface point along the side's normal.
constexpr double kNearAxis = 0x1p-26;

// An offset p - s whose square falls below kTinyOffsetSquared has lost the
// digits of its length and direction to subnormal squares: both are formed
// from the offset scaled by kTinyOffsetScale (exact), the length scaled back
// by kTinyOffsetUnscale. Every other offset keeps its bits.
constexpr double kTinyOffsetSquared = 0x1p-1000;
constexpr double kTinyOffsetScale = 0x1p600;
constexpr double kTinyOffsetUnscale = 0x1p-600;  // exactly 1 / kTinyOffsetScale
static_assert(kTinyOffsetScale * kTinyOffsetUnscale == 1.0, "the unscale undoes the scale");

// The side of a Capsule has length sqrt(u.u - delta^2). When that radicand
// is negative by no more than (dimension + kTangentRoundings) units of
// u.u's last place (each square and sum, the differences c2 - c1 and
// r1 - r2 round once), the spheres are internally tangent up to rounding and
// the side has length 0.
constexpr double kTangentRoundings = 5;

// ---- Sphere model ----
//
// A Slab without two tangent planes is the Capsule of two of its spheres
// when the third lies inside it: the third centre's signed distance to that
// Capsule plus its radius at most kInnerSphereMargin times the Capsule's
// size (|c_a - c_b| + r_a + r_b), so that a sphere touching the Capsule from
// inside counts despite rounding.
constexpr double kInnerSphereMargin = 1e-12;

// The model search skips a node only when its lower bound, lowered by
// kBoundRoundingMargin (1 + the largest magnitude of p and of the model) and
// by kRadiusSlack times the node's largest radius, exceeds the best distance
// found: far above the rounding of the parts' distances (a few units in the
// last place), far below any gap that pruning gains from. Neither changes an
// answer, only how many parts are tried.
constexpr double kBoundRoundingMargin = 1e-9;
constexpr double kRadiusSlack = 1.0 / 1024;

// Below kTinyCoordinate a coordinate difference squared (a difference being
// 2^-52 of its coordinates) leaves the normal range, the same reason for
// which the kernels scale such calls, and bounds built from the unscaled
// geometry no longer hold: a point with a nonzero coordinate that small, or
// any point with a coordinate that small in a model with such a coordinate,
// is answered by trying every part. It is the bottom of the unscaled range,
// so that every call the kernels scale is searched exhaustively.
constexpr double kTinyCoordinate = kUnscaledBottom2;

// ---- Far points (internal/far_field.h) ----
//
// A point whose offset from a shape reaches 2^kFarLimit in the shape's frame
// (at most 2^kFarCubicBudget / (shape's magnitude · 4)^3 for the Slab, whose
// face test multiplies an offset by three of its lengths) is answered from
// its stand-in, the point in the same direction at 2^kStandInReach times the
// shape's extent. The limits keep squares below 2^965 and those products
// below 2^1000; both lie above every offset of a call in the unscaled range
// (2^481 for two inputs, 2^241 for four), whose bits they keep. The stand-in
// errs by at most 2^-(2 kStandInReach + 1) of the distance.
constexpr int kFarLimit = 482;
constexpr int kFarCubicBudget = 1000;
constexpr int kStandInReach = 64;

// capsule_signed_distance takes a point as far when the scale that holds it
// takes the Capsule's extent below the unscaled range's bottom, where its
// squares lose their digits.
constexpr double kFarCapsuleExtent = kUnscaledBottom2;

// ---- Surface points of a sphere model (sphere_model.h) ----
//
// "On the skeleton": |p - s| at most kOnSkeleton of the largest of |p|, |s|
// and the part's magnitude (max |centre coordinate| + radius), the scale of
// the rounding in p - s. 2^-44 is 256 units in the last place: above it the
// direction of p - s is good to 1/256 or better, below it the fixed
// direction moves |p - q| by at most that distance.
constexpr double kOnSkeleton = 0x1p-44;

// A sphere touching a Capsule from inside counts as inside it also within
// kCoordinateRounding of the largest coordinate (beside kInnerSphereMargin
// of the Capsule's size): 256 units in the last place, far above the
// rounding of a distance computed from coordinates of that magnitude, for a
// Capsule far from the origin.
constexpr double kCoordinateRounding = 0x1p-44;

}  // namespace hullkit
