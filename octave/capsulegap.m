function varargout = capsulegap(varargin)
%CAPSULEGAP Signed distances of many points to a capsule, in any dimension.
%   DISTANCES = CAPSULEGAP(C1, C2, R1, R2, POINTS)
%
%   The capsule is the convex hull of the balls (C1, R1) and (C2, R2) in d
%   dimensions. The distance is positive outside, negative inside (minus the
%   depth) and +0 on the boundary.
%
%   Inputs
%     C1      dx1 real double column; its row count fixes the dimension d.
%     C2      real double array of at least d elements (dx1).
%     R1, R2  real scalars (either may be the larger).
%     POINTS  dxN real double matrix, one query point per column.
%
%   Output
%     DISTANCES  Nx1 real double.
%
%   A point on the axis or at a centre lies inside at the local radius: its
%   distance is minus that radius. In one dimension the capsule is the
%   interval from min(C - R) to max(C + R). Coincident centres give NaN, and
%   so do most points when one ball lies strictly inside the other.
%
%   Centres given as 1xd rows are refused unless d is 1 (the row count of C1
%   would make d = 1): pass dx1 columns.
%
%   Example
%     capsulegap([0; 0; 0], [4; 0; 0], 2, 1, [2 2 6; 5 0.5 1; 0 0 0])
%     % ans = [3.3412; -1.0159; 1.2361]
%
%   Errors (identifiers; the message names the argument and what it got)
%     capsulegap:tooFewInputs    fewer than 5 inputs (more are ignored)
%     capsulegap:tooManyOutputs  more than 1 output requested
%     capsulegap:notRealDouble   C1, C2 or POINTS is not a real, full double
%                                array
%     capsulegap:tooFewElements  C1 or C2 has fewer than d elements
%     capsulegap:notScalar       R1 or R2 is empty, complex, sparse, or not
%                                numeric or logical (of a longer array the
%                                first element is used)
%     capsulegap:wrongRows       POINTS is not a 2-D matrix of d rows (what
%                                1xd row centres lead to)
%     capsulegap:outOfMemory     the output could not be allocated
%     capsulegap:internal        an unexpected failure inside the module
%     hullkit:notBuilt           the compiled module is not on the path
%
%   Threads
%     The work is split across threads (see "help hullkit": HULLKIT_NUM_THREADS
%     sets how many, every count gives the same bits, Ctrl-C in Octave).
%
%   See also CAPSULESNAP, SLABGAP, HULLKIT.
hullkit_not_built(mfilename());
end
