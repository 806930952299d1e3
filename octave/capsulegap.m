## -*- texinfo -*-
## @deftypefn {} {@var{distances} =} capsulegap (@var{c1}, @var{c2}, @var{r1}, @var{r2}, @var{points})
## Signed distances of many points to a capsule in any dimension.
##
## The capsule is the convex hull of the balls (@var{c1}, @var{r1}) and
## (@var{c2}, @var{r2}) in d dimensions.  The distance is positive outside,
## negative inside and +0 on the boundary.
##
## Inputs:
## @itemize
## @item @var{c1}: dx1 column; its row count fixes the dimension d.
## @item @var{c2}: real double array of at least d elements (dx1).
## @item @var{r1}, @var{r2}: real scalars (either may be the larger).
## @item @var{points}: dxN real double matrix, one query point per column.
## @end itemize
##
## Output: @var{distances}, Nx1.
##
## A point on the axis or at a centre lies inside at the local radius: its
## distance is minus that radius.  In one dimension the capsule is the
## interval from min(c - r) to max(c + r).  Coincident centres give NaN, and
## so do most points when one ball lies strictly inside the other.
##
## Centres given as 1xd rows are refused unless d is 1: pass dx1 columns.
##
## Example:
## @example
## capsulegap ([0; 0; 0], [4; 0; 0], 2, 1, [2 2 6; 5 0.5 1; 0 0 0])
## @result{} [3.3412; -1.0159; 1.2361]
## @end example
## @seealso{capsulesnap, slabgap}
## @end deftypefn

function varargout = capsulegap (varargin)
  error ("hullkit:notBuilt",
         "capsulegap: the compiled module capsulegap.%s is not built or not on the path; build hullkit (make, or build_hullkit) and add its module folder with addpath",
         mexext ());
endfunction
