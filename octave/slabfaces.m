function varargout = slabfaces(varargin)
%SLABFACES The two tangent triangles of three spheres, the flat faces of a slab.
%   [F, G] = SLABFACES(C1, C2, C3, R1, R2, R3)
%
%   The slab is the convex hull of the spheres of centres C1, C2, C3 and
%   radii R1, R2, R3. Its two flat faces lie in the planes that touch all
%   three spheres with the spheres on one side: unit normals n with
%   n'*Ci + Ri the same for i = 1, 2, 3. Column i of F and of G is the point
%   Ci + Ri*n where sphere i touches its plane. F lies on the side of
%   cross(C2 - C1, C3 - C1), G on the other side. Pass the columns to
%   slabgap as its tangent triangles, in this order.
%
%   Inputs
%     C1, C2, C3  real double arrays of at least 3 elements (3x1 or 1x3).
%     R1, R2, R3  real scalars, finite and at least 0.
%
%   Outputs
%     F, G  3x3 double matrices, one vertex per column (f1 f2 f3, g1 g2 g3).
%
%   Errors (identifier slabfaces:<reason>)
%     noTangentPlane  the spheres have no two tangent planes: collinear or
%                     coincident centres, a NaN or infinite centre, or radii
%                     that change too fast across the centres' plane. Take
%                     r, the linear function on that plane with r(Ci) = Ri:
%                     the two planes exist exactly when its slope (the length
%                     of its gradient) is below 1. A slope of 1 or more is
%                     one sphere inside the hull of the other two, all three
%                     touching one line, or spheres stacked like slices of a
%                     cone, as in slabfaces([0;0;0], [2;100;0], [4;-100;0],
%                     10, 6, 2), where r = 10 - 2x.
%     badRadius       a radius below 0, infinite or NaN.
%     tooFewInputs, tooManyOutputs, notRealDouble, tooFewElements, notScalar
%                     a malformed call.
%
%   Example
%     c1 = [0; 0; 0]; c2 = [4; 0; 0]; c3 = [0; 4; 0];
%     [F, G] = slabfaces(c1, c2, c3, 1, 1, 1)
%     % F = [0 4 0; 0 0 4; 1 1 1], G = [0 4 0; 0 0 4; -1 -1 -1]
%     d = slabgap(c1, c2, c3, 1, 1, 1, F(:, 1), F(:, 2), F(:, 3), ...
%                 G(:, 1), G(:, 2), G(:, 3), [1; 1; 3])
%     % d = 2
%
%   Runs on the calling thread (HULLKIT_NUM_THREADS does not apply).
%
%   See also SLABGAP, CAPSULEGAP, HULLKIT.
hullkit_not_built(mfilename());
end
