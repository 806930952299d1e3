function varargout = envelopedist(varargin)
%ENVELOPEDIST Exact distance transform of an N-D array, bwdist's conventions.
%   D = ENVELOPEDIST(BW)
%   [D, IDX] = ENVELOPEDIST(BW)
%   [D, IDX] = ENVELOPEDIST(BW, METHOD)
%   [D, IDX] = ENVELOPEDIST(BW, 'euclidean', SPACING)
%
%   The features of BW are its nonzero elements (NaN included). BW is a
%   real, full array of any numeric class or logical, of any number of
%   dimensions: an image, a volume, a 1-D signal.
%
%   Outputs (the size of BW)
%     D    single: the distance of every element to the nearest feature
%          (0 on a feature), in elements, or in the units of SPACING.
%     IDX  uint32 (uint64 for arrays of 2^32 elements or more): the 1-based
%          linear index of that nearest feature, so that BW(IDX) is it.
%   An array without any feature gives D = Inf and IDX = 0 everywhere; an
%   empty array gives empty outputs of its size.
%
%   METHOD (letter case ignored)
%     'euclidean'   (default) the exact Euclidean distance: the square root
%                   of the exact squared distance, correctly rounded to
%                   single. Among equally near features IDX names the one of
%                   the smallest linear index.
%     'cityblock'   the exact sum of the coordinate differences.
%     'chessboard'  the exact largest coordinate difference.
%     For these two IDX names a feature at that distance.
%     'quasi-euclidean' is refused (envelopedist:unsupportedMethod).
%
%   SPACING (with 'euclidean' only) is one length per dimension of BW, or
%   one for all: the size of an element along each axis (voxel sizes), each
%   a finite value from 1e-100 to 1e100. More lengths than BW has
%   dimensions are for trailing dimensions of size 1 (as in a 5x4x1 volume). D is then the distance in those
%   units: computed from the chosen feature's offsets in extended precision
%   and rounded once to double, it is correctly rounded wherever the
%   products and sums of squares are exact in double, and otherwise within
%   2 units in the last place of a double (then rounded to single). The
%   chosen feature is a nearest one up to that rounding.
%
%   Coming from bwdist
%     Replace the name and nothing else: the same inputs, the same classes
%     and sizes of D and IDX, 1-based indices, Inf and 0 without features.
%     What differs:
%     - Any number of dimensions: bwdist of the image package treats a
%       volume as a 2-D matrix of its first dimension by the rest.
%     - D is exact (bwdist rounds its intermediate distances in single).
%     - Among equally near features both name one; which one may differ.
%     - NaN elements are features; bwdist refuses them.
%     - SPACING, which bwdist does not take.
%     - 'quasi-euclidean' is refused.
%
%   Example
%     [d, i] = envelopedist(logical([0 0 1; 0 0 0]))
%     % d = single([2 1 0; 2.2361 1.4142 1]), i = uint32([5 5 5; 5 5 5])
%
%   Errors (identifiers)
%     envelopedist:wrongInputCount       not 1 to 3 inputs
%     envelopedist:tooManyOutputs        more than two outputs requested
%     envelopedist:notNumeric            BW is not numeric or logical
%     envelopedist:notFull               BW is sparse
%     envelopedist:notReal               BW is complex
%     envelopedist:notText               METHOD is not a string
%     envelopedist:unknownMethod         METHOD is none of the above
%     envelopedist:unsupportedMethod     METHOD is 'quasi-euclidean'
%     envelopedist:wrongSpacing          SPACING has the wrong element count
%     envelopedist:badSpacing            a SPACING length outside 1e-100 to 1e100
%     envelopedist:notRealDouble         SPACING is not a real double array
%     envelopedist:spacingNeedsEuclidean SPACING with another METHOD
%     envelopedist:cannotCompute         an array too long along three or more
%                                        axes for exact squared distances (2^53)
%     envelopedist:outOfMemory           the scratch space or the outputs could
%                                        not be allocated
%     envelopedist:internal              an unexpected failure inside the module
%     hullkit:notBuilt                   the compiled module is not on the path
%
%   Memory: the outputs and the threads' line scratch; with SPACING, or
%   when squared distances reach 2^32, 8 bytes more per element.
%
%   Threads
%     The work is split across threads (see "help hullkit": HULLKIT_NUM_THREADS
%     sets how many, every count gives the same bits, Ctrl-C in Octave).
%
%   See also ENVELOPESCAN, HULLKIT.
hullkit_not_built(mfilename());
end
