function varargout = slabgap(varargin)
%SLABGAP Signed distances of 3-D points to a slab, the convex hull of three spheres.
%   DISTANCES = SLABGAP(C1, C2, C3, R1, R2, R3, F1, F2, F3, G1, G2, G3, POINTS)
%
%   The slab is the hull of the spheres of centres C1, C2, C3 and radii R1,
%   R2, R3. Its two flat faces are the tangent triangles (F1, F2, F3) and
%   (G1, G2, G3), which you supply: each vertex is a sphere's centre moved by
%   its radius along the tangent plane's unit normal, one plane on each side.
%   They are used as given; that they touch the spheres is not checked.
%
%   Inputs
%     C1, C2, C3, F1 ... G3  real double arrays of at least 3 elements (3x1
%                            or 1x3).
%     R1, R2, R3             real scalars.
%     POINTS                 3xN real double matrix, one query point per
%                            column.
%
%   Output
%     DISTANCES  Nx1 real double: positive outside, negative inside (minus the depth),
%                +0 on the boundary. A point on the axis of two centres lies
%                inside at the local radius.
%
%   Degenerate slabs (collinear centres, a sphere inside another, coincident
%   centres) give NaN, or results whose sign alone is meaningful, where the
%   construction divides by zero.
%
%   Example
%     up = [0; 0; 1]; c1 = [0; 0; 0]; c2 = [4; 0; 0]; c3 = [0; 4; 0];
%     d = slabgap(c1, c2, c3, 1, 1, 1, c1 + up, c2 + up, c3 + up, ...
%                 c1 - up, c2 - up, c3 - up, [1 2; 1 -3; 3 0])
%     % d = [2; 2]
%
%   Errors (identifiers; the message names the argument and what it got)
%     slabgap:tooFewInputs    fewer than 13 inputs (more are ignored)
%     slabgap:tooManyOutputs  more than 1 output requested
%     slabgap:notRealDouble   a centre, a triangle vertex or POINTS is not a
%                             real, full double array
%     slabgap:tooFewElements  a centre or a triangle vertex has fewer than 3
%                             elements
%     slabgap:notScalar       R1, R2 or R3 is empty, complex, sparse, or not
%                             numeric or logical (of a longer array the first
%                             element is used)
%     slabgap:wrongRows       POINTS is not a 2-D matrix of 3 rows
%     slabgap:outOfMemory     the output could not be allocated
%     slabgap:internal        an unexpected failure inside the module
%     hullkit:notBuilt        the compiled module is not on the path
%
%   Threads
%     The work is split across threads (see "help hullkit": HULLKIT_NUM_THREADS
%     sets how many, every count gives the same bits, Ctrl-C in Octave).
%
%   See also CAPSULEGAP, FACETSNAP, HULLKIT.
hullkit_not_built(mfilename());
end
