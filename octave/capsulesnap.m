## -*- texinfo -*-
## @deftypefn {} {[@var{indices}, @var{surface}, @var{skeleton}, @var{inside}] =} capsulesnap (@var{p}, @var{c1}, @var{c2}, @var{r1}, @var{r2}, @var{i1}, @var{i2})
## Project a 3-D point onto a capsule, the convex hull of two spheres.
##
## The capsule is the hull of the sphere of centre @var{c1} and radius
## @var{r1} and the sphere of centre @var{c2} and radius @var{r2}: two
## spherical caps joined by the side of the cone tangent to both.  @var{i1}
## and @var{i2} are the model's vertex indices of the two spheres, returned
## to name the feature that was hit.
##
## Inputs:
## @itemize
## @item @var{p}, @var{c1}, @var{c2}: real double arrays of at least 3
## elements (3x1 or 1x3); the first three elements are x, y, z.
## @item @var{r1}, @var{r2}: real scalars.
## @item @var{i1}, @var{i2}: real scalars, whole numbers from 0 to 2^53
## come back exactly (a fraction is truncated toward zero; -1 comes back as
## 2^64, and NaN, Inf or values of 2^64 or more as 2^63).
## @end itemize
##
## Outputs:
## @itemize
## @item @var{indices}: Kx1, the feature hit: one index for a cap, two for the
## side (the larger sphere's index first).
## @item @var{surface}: 3x1, the surface point, on the ray from the skeleton
## point through @var{p} at the local radius.
## @item @var{skeleton}: 3x1, the skeleton point on the axis (a centre for a
## cap).
## @item @var{inside}: 1 when @var{p} lies more than 1e-6 inside the capsule,
## else 0.  A point exactly on the axis has no projection direction: its
## surface point is NaN and @var{inside} is 1.
## @end itemize
##
## Degenerate capsules (coincident centres, one sphere strictly inside the
## other) give NaN points where the construction divides by zero.
##
## Example:
## @example
## [k, q, s, in] = capsulesnap ([2; 5; 0], [0; 0; 0], [4; 0; 0], 2, 1, 7, 9)
## @result{} k = [7; 9], q = [1.1647; 1.7649; 0], s = [0.7090; 0; 0], in = 0
## @end example
## @seealso{capsulegap, slabgap, facetsnap}
## @end deftypefn

function varargout = capsulesnap (varargin)
  error ("hullkit:notBuilt",
         "capsulesnap: the compiled module capsulesnap.%s is not built or not on the path; build hullkit (make, or build_hullkit) and add its module folder with addpath",
         mexext ());
endfunction
