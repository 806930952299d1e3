function varargout = capsulesnap(varargin)
%CAPSULESNAP Project a 3-D point onto a capsule, the convex hull of two spheres.
%   [INDICES, SURFACE, SKELETON, INSIDE] = CAPSULESNAP(P, C1, C2, R1, R2, I1, I2)
%
%   The capsule is the hull of the sphere of centre C1 and radius R1 and the
%   sphere of centre C2 and radius R2: two spherical caps joined by the side
%   of the cone tangent to both. I1 and I2 are the model's vertex indices of
%   the two spheres, returned to name the feature that was hit.
%
%   Inputs
%     P, C1, C2  real double arrays of at least 3 elements (3x1 or 1x3); the
%                first three elements are x, y, z.
%     R1, R2     real scalars (either sphere may be the larger).
%     I1, I2     real scalars. Whole numbers from 0 to 2^53 come back
%                exactly; a fraction is truncated toward zero; -1 comes back
%                as 2^64, and NaN, Inf or values of 2^64 or more as 2^63.
%
%   Outputs (only those requested are made; every one is a real double
%   array, the indices and the flag included)
%     INDICES    Kx1, the feature hit: one index for a cap, two for the side
%                of the cone (the larger sphere's index first).
%     SURFACE    3x1, the surface point: on the ray from the skeleton point
%                through P, at the capsule's local radius.
%     SKELETON   3x1, the skeleton point on the axis (the centre for a cap).
%     INSIDE     1x1, 1 when P lies more than 1e-6 inside the capsule, else 0.
%
%   A point exactly on the axis (or at a centre) has no projection
%   direction: its surface point is NaN and INSIDE is 1. Degenerate capsules
%   (coincident centres, one sphere strictly inside the other) give NaN
%   points where the construction divides by zero.
%
%   Example
%     [k, q, s, in] = capsulesnap([2; 5; 0], [0; 0; 0], [4; 0; 0], 2, 1, 7, 9)
%     % k = [7; 9], q = [1.1647; 1.7649; 0], s = [0.7090; 0; 0], in = 0
%
%   Errors (identifiers; the message names the argument and what it got)
%     capsulesnap:tooFewInputs    fewer than 7 inputs (more are ignored)
%     capsulesnap:tooManyOutputs  more than 4 outputs requested
%     capsulesnap:notRealDouble   P, C1 or C2 is not a real, full double array
%     capsulesnap:tooFewElements  P, C1 or C2 has fewer than 3 elements
%     capsulesnap:notScalar       R1, R2, I1 or I2 is empty, complex, sparse,
%                                 or not numeric or logical (of a longer
%                                 array the first element is used)
%     capsulesnap:outOfMemory     the outputs could not be allocated
%     capsulesnap:internal        an unexpected failure inside the module
%     hullkit:notBuilt            the compiled module is not on the path
%
%   Runs on the calling thread (HULLKIT_NUM_THREADS does not apply).
%
%   See also CAPSULEGAP, SLABGAP, FACETSNAP, HULLKIT.
hullkit_not_built(mfilename());
end
