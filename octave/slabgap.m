## -*- texinfo -*-
## @deftypefn {} {@var{distances} =} slabgap (@var{c1}, @var{c2}, @var{c3}, @var{r1}, @var{r2}, @var{r3}, @var{f1}, @var{f2}, @var{f3}, @var{g1}, @var{g2}, @var{g3}, @var{points})
## Signed distances of 3-D points to a slab, the convex hull of three
## spheres.
##
## The slab is the hull of the spheres of centres @var{c1}, @var{c2},
## @var{c3} and radii @var{r1}, @var{r2}, @var{r3}.  Its two flat faces are
## the tangent triangles (@var{f1}, @var{f2}, @var{f3}) and (@var{g1},
## @var{g2}, @var{g3}), which you supply: each vertex is a sphere's centre
## moved by its radius along the plane's unit normal, on either side.  They
## are used as given; that they touch the spheres is not checked.
##
## Inputs:
## @itemize
## @item @var{c1}, @var{c2}, @var{c3}, @var{f1} ... @var{g3}: real double
## arrays of at least 3 elements (3x1 or 1x3).
## @item @var{r1}, @var{r2}, @var{r3}: real scalars.
## @item @var{points}: 3xN real double matrix, one query point per column.
## @end itemize
##
## Output:
## @itemize
## @item @var{distances}: Nx1, the signed distance of each point: positive
## outside, negative inside (minus the depth), +0 on the boundary.  A point on
## the axis of two centres lies inside at the local radius.
## @end itemize
##
## Degenerate slabs (collinear centres, a sphere inside another, coincident
## centres) give NaN or sign-only results where the construction divides by
## zero.
##
## Example:
## @example
## up = [0; 0; 1];  c1 = [0; 0; 0];  c2 = [4; 0; 0];  c3 = [0; 4; 0];
## d = slabgap (c1, c2, c3, 1, 1, 1, c1+up, c2+up, c3+up, ...
##              c1-up, c2-up, c3-up, [1 2; 1 -3; 3 0])
## @result{} d = [2; 2]
## @end example
## @seealso{capsulegap, facetsnap}
## @end deftypefn

function varargout = slabgap (varargin)
  error ("hullkit:notBuilt",
         "slabgap: the compiled module slabgap.%s is not built or not on the path; build hullkit (make, or build_hullkit) and add its module folder with addpath",
         mexext ());
endfunction
