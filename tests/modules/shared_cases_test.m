## The modules give, bit for bit, the results of the table of cases the
## Python package is tested on too (tests/fixtures/shared_cases.json: points
## are rows there, numbers from 0).

%!function x = from_bits (list)
%!  x = hex2num (char (list));
%!endfunction

%!function check_bits (actual, list, what)
%!  expected = from_bits (list);
%!  same = strcmp (cellstr (num2hex (actual(:))), cellstr (num2hex (expected)));
%!  assert (numel (actual), numel (expected));
%!  if (! all (same))
%!    error ("%s: element %d differs: %s, expected %s", what, find (! same, 1),
%!           num2str (actual(find (! same, 1)), 17), num2str (expected(find (! same, 1)), 17));
%!  endif
%!endfunction

%!function c = as_cell (x)
%!  if (iscell (x)) c = x; else c = num2cell (x, 2); endif
%!endfunction

%!test # capsulegap
%! cases = shared_cases ().capsule_distance;
%! for k = 1:numel (cases)
%!   t = cases(k);
%!   f = @(v) v * pow2 (t.scale);
%!   d = capsulegap (f (t.c1(:)), f (t.c2(:)), f (t.r1), f (t.r2), f (t.points'));
%!   check_bits (d, t.distances, ["capsulegap: " t.name]);
%! endfor

%!test # capsulesnap, one point at a time: feature 0 and 1 are the caps of c1 and c2, 2 the side
%! cases = shared_cases ().capsule_snap;
%! for k = 1:numel (cases)
%!   t = cases(k);
%!   q = s = zeros (3, rows (t.points));
%!   for j = 1:rows (t.points)
%!     [idx, q(:, j), s(:, j), inside] = capsulesnap (t.points(j, :)', t.c1(:), t.c2(:), t.r1, t.r2, 1, 2);
%!     if (numel (idx) == 2) feature = 2; else feature = idx - 1; endif
%!     assert (feature, t.feature(j));
%!     assert (logical (inside), logical (t.inside(j)));
%!   endfor
%!   check_bits (q, t.q, ["capsulesnap q: " t.name]);
%!   check_bits (s, t.s, ["capsulesnap s: " t.name]);
%! endfor

%!test # slabfaces and slabgap
%! cases = shared_cases ().slab;
%! for k = 1:numel (cases)
%!   t = cases(k);
%!   C = t.centres';
%!   [f, g] = slabfaces (C(:, 1), C(:, 2), C(:, 3), t.radii(1), t.radii(2), t.radii(3));
%!   check_bits (f, t.f, ["slabfaces f: " t.name]);
%!   check_bits (g, t.g, ["slabfaces g: " t.name]);
%!   d = slabgap (C(:, 1), C(:, 2), C(:, 3), t.radii(1), t.radii(2), t.radii(3),
%!                f(:, 1), f(:, 2), f(:, 3), g(:, 1), g(:, 2), g(:, 3), t.points');
%!   check_bits (d, t.distances, ["slabgap: " t.name]);
%! endfor

%!test # facetsnap with the corners labelled 0, 1, 2
%! t = shared_cases ().triangle;
%! features = as_cell (t.feature);
%! q = zeros (3, rows (t.points));
%! for j = 1:rows (t.points)
%!   [q(:, j), idx] = facetsnap (t.a(:), t.b(:), t.c(:), t.points(j, :)', 0, 1, 2);
%!   assert (idx(:)', features{j}(:)');
%! endfor
%! check_bits (q, t.q, "facetsnap");

%!test # modelsnap, every output
%! t = shared_cases ().model;
%! [d, part, q, s, k, w] = modelsnap (t.centres', t.radii, t.capsules' + 1, t.slabs' + 1, t.points');
%! check_bits (d, t.distance, "modelsnap d");
%! assert (part - 1, t.part(:));
%! check_bits (q, t.q, "modelsnap q");
%! check_bits (s, t.s, "modelsnap s");
%! assert (k - 1, t.feature');
%! check_bits (w, t.weights, "modelsnap w");

%!test # envelopescan: the image's memory is the Python array's, so are the linear indices
%! cases = shared_cases ().distance_transform;
%! for k = 1:numel (cases)
%!   t = cases(k);
%!   [d, idx] = envelopescan (double (t.image));
%!   check_bits (d, t.distances, ["envelopescan: " t.name]);
%!   assert (idx(:), t.nearest(:));
%! endfor
