function varargout = facetsnap(varargin)
%FACETSNAP Closest point of a filled triangle to a 3-D point, and its feature.
%   [POINT, INDICES] = FACETSNAP(A, B, C, P, IA, IB, IC)
%
%   Inputs
%     A, B, C     the triangle's corners, and P the query point: real double
%                 arrays of at least 3 elements (3x1 or 1x3); the first three
%                 elements are x, y, z.
%     IA, IB, IC  real scalars, the model's vertex indices of the corners:
%                 labels in whatever base you use, truncated toward zero (4.9
%                 gives 4, -2.7 gives -2) and copied through. The integer
%                 part must fit a 32-bit signed integer; NaN and Inf are
%                 refused.
%
%   Outputs (INDICES only when requested; both are real double arrays)
%     POINT    3x1, the point of the triangle closest to P.
%     INDICES  Kx1, the feature POINT lies on: [IA; IB; IC] for the face (a
%              point straight above an edge or corner counts as the face),
%              the two ends of an edge ([IA; IB], [IA; IC] or [IB; IC]), or
%              one corner. At a corner, A and B are reported from edge AB and
%              C from edge AC.
%
%   Degenerate triangles: corners on one line give the nearest point of the
%   three edges; an edge of zero length (two equal corners) stands for its
%   corner, listed with the index of the edge's first corner. NaN input gives
%   a NaN point and possibly an empty index list.
%
%   Example
%     [q, k] = facetsnap([0; 0; 0], [1; 0; 0], [0; 1; 0], [1; 1; 0], 10, 20, 30)
%     % q = [0.5; 0.5; 0], k = [20; 30]
%
%   Errors (identifiers; the message names the argument and what it got)
%     facetsnap:tooFewInputs     fewer than 7 inputs (more are ignored)
%     facetsnap:tooManyOutputs   more than 2 outputs requested
%     facetsnap:notRealDouble    A, B, C or P is not a real, full double array
%     facetsnap:tooFewElements   A, B, C or P has fewer than 3 elements
%     facetsnap:notScalar        IA, IB or IC is empty, complex, sparse, or
%                                not numeric or logical (of a longer array
%                                the first element is used)
%     facetsnap:indexOutOfRange  IA, IB or IC is NaN, or its integer part does
%                                not fit a 32-bit signed integer
%     facetsnap:outOfMemory      the outputs could not be allocated
%     facetsnap:internal         an unexpected failure inside the module
%     hullkit:notBuilt           the compiled module is not on the path
%
%   Runs on the calling thread (HULLKIT_NUM_THREADS does not apply).
%
%   See also SLABGAP, CAPSULESNAP, HULLKIT.
hullkit_not_built(mfilename());
end
