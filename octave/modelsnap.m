function varargout = modelsnap(varargin)
%MODELSNAP Nearest part of a sphere model for many 3-D points.
%   [D, PART, Q, S, K, W] = MODELSNAP(C, R, E, T, P)
%
%   The model is made of the spheres of centres C(:, i) and radii R(i),
%   joined by capsules (the hulls of the sphere pairs in the columns of E)
%   and slabs (the hulls of the sphere triples in the columns of T). For
%   each point P(:, j), D(j) is the smallest signed distance over all parts:
%   capsulegap's for a capsule, slabgap's with the triangles of slabfaces
%   for a slab, bit for bit. Ties go to the lowest part number.
%
%   Inputs
%     C  3xS real double matrix of sphere centres, finite.
%     R  S radii (a row or a column), real double, finite, at least 0.
%     E  2xM capsules, sphere numbers from 1 to S (real double); [] for none.
%     T  3xK slabs, sphere numbers from 1 to S (real double); [] for none.
%        E and T may not both be empty.
%     P  3xN real double matrix, one query point per column; N may be 0.
%
%   Outputs (all double; only those asked for are computed)
%     D     Nx1 signed distances: positive outside, negative inside.
%     PART  Nx1 part numbers: capsules 1..M in the order of E, then slabs
%           M+1..M+K in the order of T.
%     Q     3xN closest surface points on that part.
%     S     3xN skeleton points: Q lies on the ray from S through the point,
%           at the part's local radius. A point on an axis or at a centre
%           (its own skeleton point) gets minus the local radius and a
%           surface point at that radius in a fixed direction, on the part's
%           boundary: along the side's normal in a fixed plane through the
%           axis (a slab's: its centres' plane, away from the third centre),
%           or where the sphere of a cap stands out of its neighbours.
%     K     3xN sphere numbers of the feature Q lies on, padded with 0: one
%           for a sphere's cap, two for a capsule's side or a slab's edge,
%           three for a slab's face.
%     W     3xN weights of S over the spheres of K, padded with 0 where K
%           is: S(:, j) = sum_i W(i, j) C(:, K(i, j)) and the local radius
%           |Q(:, j) - S(:, j)| = sum_i W(i, j) R(K(i, j)), to rounding.
%           They lie in [0, 1] and sum to 1: 1 for a cap, the two
%           interpolation weights along an axis for a side, the barycentric
%           weights in the centres' triangle for a face.
%
%   Derivatives
%     A capsule or a slab is the union of the spheres interpolated between
%     its spheres (centre sum_i w(i) C(:, k(i)), radius sum_i w(i) R(k(i))
%     for weights w >= 0 summing to 1), and D(j) is the smallest |p - s| -
%     rho over them, reached at S(:, j) with the weights W(:, j). By the
%     envelope theorem the derivatives of D(j) are those of that one sphere,
%     its weights held fixed:
%       dD(j)/dC(:, K(i, j)) = -W(i, j) n,   dD(j)/dR(K(i, j)) = -W(i, j),
%       dD(j)/dP(:, j) = n,
%     with the unit normal n = (P(:, j) - S(:, j)) / |P(:, j) - S(:, j)|, or
%     where P(:, j) is its own skeleton point (Q - S) / |Q - S|, the fixed
%     normal Q was placed along. Every other sphere's derivative is 0;
%     MODELJACOBIAN gathers them for all points into one sparse matrix.
%     They hold where D is differentiable: not on the boundary between two
%     features of a part (a cap and a side, a side and a face, where the
%     weights switch), not where two parts tie for the nearest (D is the
%     smaller of two smooth distances there), not on a skeleton (n jumps),
%     and not at a slab taken as a capsule because one sphere just touches
%     the capsule of the other two.
%
%   A slab with one sphere inside the capsule of the other two is that
%   capsule (its distance is capsulegap's for the other two spheres, in the
%   order of T). A NaN point gives NaN outputs, part 1 and K = 0.
%
%   Errors (identifier modelsnap:<reason>)
%     degenerateSlab     a slab with no two tangent planes (see slabfaces)
%                        that is no capsule either; the message names it.
%     degenerateCapsule  a capsule whose spheres have coincident centres or
%                        one inside the other, or that names one sphere
%                        twice.
%     badSphereNumber    a sphere number that is not a whole number 1..S.
%     badRadius, notFinite, noParts, wrongSize, wrongRows, notRealDouble,
%     tooFewInputs, tooManyOutputs, tooManyParts, tooManySpheres  a
%                        malformed call.
%
%   Threads
%     The points are split across threads (see "help hullkit"); a call of up
%     to 1024 points on a model of up to 128 parts stays on the calling
%     thread (a larger model is prepared on the threads).
%
%   Example
%     C = [0 0 0; 4 0 0; 0 4 0; 4 4 1]'; R = [1 0.8 0.6 0.5];
%     [d, part, q, s, k] = modelsnap(C, R, [2; 4], [1; 2; 3], [2 -3 0; 4 4 3]')
%     % d = [2.0962; 1.5000], part = [2; 1], k = [1 4; 2 0; 0 0]
%
%   See also MODELJACOBIAN, CAPSULEGAP, SLABGAP, SLABFACES, CAPSULESNAP, HULLKIT.
hullkit_not_built(mfilename());
end
