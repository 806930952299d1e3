function varargout = envelopescan(varargin)
%ENVELOPESCAN Exact Euclidean distance transform of a 2-D image.
%   DISTANCE = ENVELOPESCAN(IMAGE)
%   [DISTANCE, NEAREST_INDEX] = ENVELOPESCAN(IMAGE)
%
%   The feature pixels of IMAGE are those of value at least 0.5, and NaN and
%   Inf pixels; -Inf pixels and values below 0.5 are background. IMAGE must
%   be a real, full, 2-D double matrix (MxN).
%
%   Outputs (both real double arrays, the indices included)
%     DISTANCE       MxN, the Euclidean distance, in pixels, of every pixel
%                    to the nearest feature pixel (0 on a feature pixel).
%     NEAREST_INDEX  MxN, computed only when exactly two outputs are
%                    requested: the 0-based column-major linear index
%                    r + M*c of that nearest feature pixel (row r and column
%                    c counted from 0). Add 1 to index an array with it.
%                    Among equally near feature pixels the one of the
%                    smallest index is given.
%
%   An image without any feature pixel gives 1.3407807929942596e154 (the
%   square root of realmax) at every pixel, and as indices the corners: row
%   0 for the first row and M-1 for the others, column 0 for the first column
%   and N-1 for the others. An image with no rows or no columns gives empty
%   outputs of its size.
%
%   Example
%     [d, i] = envelopescan([0 0 1; 0 0 0])
%     % d = [2 1 0; 2.2361 1.4142 1], i = [4 4 4; 4 4 4]
%
%   Errors (identifiers)
%     envelopescan:wrongInputCount  not exactly one input
%     envelopescan:tooManyOutputs   more than two outputs requested
%     envelopescan:notNumeric       IMAGE is not numeric (char, logical, cell,
%                                   struct, function handle, ...)
%     envelopescan:notImage         IMAGE has more than 2 dimensions
%     envelopescan:notDouble        IMAGE is numeric but not double (single,
%                                   an integer class)
%     envelopescan:notFull          IMAGE is sparse
%     envelopescan:notReal          IMAGE is complex
%     envelopescan:outOfMemory      the scratch space or the outputs could not
%                                   be allocated (through the MEX file, Octave
%                                   copies the outputs after the call: when
%                                   that copy fails, its own Octave:bad-alloc)
%     envelopescan:internal         an unexpected failure inside the module
%     hullkit:notBuilt              the compiled module is not on the path
%
%   Threads
%     The work is split across threads (see "help hullkit": HULLKIT_NUM_THREADS
%     sets how many, every count gives the same bits, Ctrl-C in Octave).
%
%   See also HULLKIT.
hullkit_not_built(mfilename());
end
