## -*- texinfo -*-
## @deftypefn {} {[@var{point}, @var{indices}] =} facetsnap (@var{A}, @var{B}, @var{C}, @var{p}, @var{iA}, @var{iB}, @var{iC})
## Closest point of a filled triangle to a 3-D point, with the vertex
## indices of the face, edge or corner it lies on.
##
## Inputs:
## @itemize
## @item @var{A}, @var{B}, @var{C}: the triangle's corners; @var{p}: the query
## point.  Real double arrays of at least 3 elements (3x1 or 1x3); the first
## three elements are x, y, z.
## @item @var{iA}, @var{iB}, @var{iC}: real scalars, the model's vertex
## indices of the corners.  They are labels in whatever base you use,
## truncated toward zero (4.9 gives 4, -2.7 gives -2) and copied through; the
## integer part must fit a 32-bit signed integer, NaN and Inf are refused.
## @end itemize
##
## Outputs:
## @itemize
## @item @var{point}: 3x1, the closest point of the triangle.
## @item @var{indices}: Kx1, the feature @var{point} lies on: [iA; iB; iC]
## for the face (a point above an edge or corner counts as the face), the two
## ends of an edge ([iA; iB], [iA; iC] or [iB; iC]) or one corner.  At a
## corner A and B are reported from edge AB, C from edge AC.
## @end itemize
##
## Degenerate triangles: corners on one line give the nearest point of the
## three edges; an edge of zero length (two equal corners) stands for its
## corner, listed with the index of the edge's first corner.  NaN input gives
## a NaN point and possibly an empty index list.
##
## Example:
## @example
## [q, k] = facetsnap ([0;0;0], [1;0;0], [0;1;0], [1;1;0], 10, 20, 30)
## @result{} q = [0.5; 0.5; 0], k = [20; 30]
## @end example
## @seealso{slabgap, capsulesnap}
## @end deftypefn

function varargout = facetsnap (varargin)
  error ("hullkit:notBuilt",
         "facetsnap: the compiled module facetsnap.%s is not built or not on the path; build hullkit (make, or build_hullkit) and add its module folder with addpath",
         mexext ());
endfunction
