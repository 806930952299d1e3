## Tests of the envelopedist module through the host.

%!function [d, idx] = brute_force (bw, method, spacing)
%!  ## every element against every feature; the first feature in linear
%!  ## order wins a tie; Inf and 0 without features
%!  sz = size (bw);
%!  if (nargin < 3), spacing = ones (1, numel (sz)); endif
%!  f = find (bw(:) != 0);
%!  n = numel (bw);
%!  if (isempty (f))
%!    d = single (Inf (sz)); idx = zeros (sz, "uint32");
%!    return;
%!  endif
%!  sub = cell (1, numel (sz));
%!  [sub{:}] = ind2sub (sz, (1:n)');
%!  fsub = cell (1, numel (sz));
%!  [fsub{:}] = ind2sub (sz, f);
%!  [best, k] = min (metric (sub, cellfun (@transpose, fsub, "UniformOutput", false), ...
%!                           spacing, method), [], 2);   # min takes the first of equal values
%!  d = reshape (single (best), sz);
%!  idx = reshape (uint32 (f(k)), sz);
%!endfunction

%!function acc = metric (sub, fsub, spacing, method)
%!  ## distances between the coordinates sub{k} and fsub{k} (broadcast)
%!  acc = 0;
%!  for k = 1:numel (sub)
%!    delta = abs (sub{k} - fsub{k}) * spacing(k);
%!    switch (method)
%!      case "euclidean", acc = acc + delta .^ 2;
%!      case "cityblock", acc = acc + delta;
%!      case "chessboard", acc = max (acc, delta);
%!    endswitch
%!  endfor
%!  if (strcmp (method, "euclidean")), acc = sqrt (acc); endif
%!endfunction

%!function check_metric_index (bw, d, idx, method)
%!  ## idx names a feature at distance d (ties may pick any nearest feature)
%!  sz = size (bw);
%!  assert (all (bw(idx(:)) != 0));
%!  sub = cell (1, numel (sz)); fsub = cell (1, numel (sz));
%!  [sub{:}] = ind2sub (sz, (1:numel (bw))');
%!  [fsub{:}] = ind2sub (sz, double (idx(:)));
%!  assert (single (metric (sub, fsub, ones (1, numel (sz)), method)), d(:));
%!endfunction

%!test # random arrays of 1 to 4 dimensions, every method, against brute force
%! rand ("seed", 19);
%! shapes = {[1 9], [9 1], [6 7], [4 5 3], [1 6 5], [5 1 4], [3 2 3 2], [2 2 1 5], [7 3 1 1 2]};
%! for s = 1:numel (shapes)
%!   for density = [0.03 0.3 0.95]
%!     bw = rand (shapes{s}) < density;
%!     for method = {"euclidean", "cityblock", "chessboard"}
%!       [d, idx] = envelopedist (bw, method{1});
%!       [d0, idx0] = brute_force (bw, method{1});
%!       assert (size (d), size (bw));
%!       assert (d, d0);
%!       if (strcmp (method{1}, "euclidean"))
%!         assert (idx, idx0);
%!       elseif (any (bw(:)))
%!         check_metric_index (bw, d, idx, method{1});
%!       endif
%!       assert (envelopedist (bw, method{1}), d0);
%!     endfor
%!   endfor
%! endfor

%!test # every class: nonzero elements are features, NaN and Inf too, -0 is not
%! bw = [0 3 0 0; 0 0 0 200; 0 0 0 0];
%! [d0, idx0] = brute_force (bw, "euclidean");
%! for cls = {"double", "single", "logical", "int8", "uint8", "int16", "uint16", ...
%!            "int32", "uint32", "int64", "uint64"}
%!   x = cast (bw, cls{1});
%!   if (strcmp (cls{1}, "logical")), x = logical (bw); endif
%!   [d, idx] = envelopedist (x);
%!   assert (class (d), "single");
%!   assert (class (idx), "uint32");
%!   assert (d, d0);
%!   assert (idx, idx0);
%! endfor
%! assert (envelopedist (int8 ([0 -2 0])), single ([1 0 1]));
%! assert (envelopedist (int64 ([-9e18 0 0])), single ([0 1 2]));
%! [d, idx] = envelopedist ([-0 NaN 0 Inf 0 -Inf]);
%! assert (d, single ([1 0 1 0 1 0]));
%! assert (idx, uint32 ([2 2 2 4 4 6]));

%!test # the image package's tests of its Euclidean, city-block and chessboard cases
%! bw = [0   1   0   1   0   1   1   0
%!       0   0   0   1   1   0   0   0
%!       0   0   0   1   1   0   0   0
%!       0   0   0   1   1   0   0   0
%!       0   0   1   1   1   1   1   1
%!       1   1   1   1   0   0   0   1
%!       1   1   1   0   0   0   1   0
%!       0   0   1   0   0   0   1   1];
%! out = single ([1.00000 0.00000 1.00000 0.00000 1.00000 0.00000 0.00000 1.00000
%!                1.41421 1.00000 1.00000 0.00000 0.00000 1.00000 1.00000 1.41421
%!                2.23607 2.00000 1.00000 0.00000 0.00000 1.00000 2.00000 2.00000
%!                2.00000 1.41421 1.00000 0.00000 0.00000 1.00000 1.00000 1.00000
%!                1.00000 1.00000 0.00000 0.00000 0.00000 0.00000 0.00000 0.00000
%!                0.00000 0.00000 0.00000 0.00000 1.00000 1.00000 1.00000 0.00000
%!                0.00000 0.00000 0.00000 1.00000 1.41421 1.00000 0.00000 1.00000
%!                1.00000 1.00000 0.00000 1.00000 2.00000 1.00000 0.00000 0.00000]);
%! assert (envelopedist (bw), out, 0.0001);
%! assert (envelopedist (bw, "euclidean"), out, 0.0001);
%! assert (envelopedist (logical (bw), "euclidean"), out, 0.0001);
%! assert (envelopedist (bw), sqrt (single ([1 0 1 0 1 0 0 1; 2 1 1 0 0 1 1 2; 5 4 1 0 0 1 4 4; ...
%!   4 2 1 0 0 1 1 1; 1 1 0 0 0 0 0 0; 0 0 0 0 1 1 1 0; 0 0 0 1 2 1 0 1; 1 1 0 1 4 1 0 0])));
%! chessboard = single ([1 0 1 0 1 0 0 1; 1 1 1 0 0 1 1 1; 2 2 1 0 0 1 2 2; 2 1 1 0 0 1 1 1
%!                       1 1 0 0 0 0 0 0; 0 0 0 0 1 1 1 0; 0 0 0 1 1 1 0 1; 1 1 0 1 2 1 0 0]);
%! assert (envelopedist (bw, "chessboard"), chessboard);
%! cityblock = single ([1 0 1 0 1 0 0 1; 2 1 1 0 0 1 1 2; 3 2 1 0 0 1 2 2; 2 2 1 0 0 1 1 1
%!                      1 1 0 0 0 0 0 0; 0 0 0 0 1 1 1 0; 0 0 0 1 2 1 0 1; 1 1 0 1 2 1 0 0]);
%! assert (envelopedist (bw, "cityblock"), cityblock);
%! bw2 = [1 1 1 1 0 1 1 1 1; 1 1 1 1 0 1 1 1 1; 1 1 0 1 1 1 1 1 1; 0 1 1 1 1 1 1 1 1];
%! [dout, cout] = envelopedist (bw2, "euclidean");
%! assert (dout, single ([0 0 0 0 1 0 0 0 0; 0 0 0 0 1 0 0 0 0; 0 0 1 0 0 0 0 0 0; 1 0 0 0 0 0 0 0 0]));
%! ## the package's indices, except where two features are equally near:
%! ## (3,3) and (4,1) take the smaller index, 7 and 3, where it has 10 and 8
%! c = uint32 ([1 5 9 13 13 21 25 29 33; 2 6 10 14 14 22 26 30 34
%!              3 7  7 15 19 23 27 31 35; 3 8 12 16 20 24 28 32 36]);
%! assert (cout, c);
%! ## no feature (its bug #50874), and 1-D inputs
%! [dist, idx] = envelopedist (false (2, 2));
%! assert (dist, single (Inf (2, 2)));
%! assert (idx, uint32 ([0 0; 0 0]));
%! [dist, idx] = envelopedist (zeros (2, 2));
%! assert (dist, single (Inf (2, 2)));
%! assert (idx, uint32 ([0 0; 0 0]));
%! assert (envelopedist ([1 0]), single ([0 1]));
%! assert (envelopedist ([1 0]'), single ([0 1]'));
%! assert (envelopedist ([0 1 0 0 0 0 1 1]), single ([1 0 1 2 2 1 0 0]));
%! assert (envelopedist ([1 1 0 0 0 0 1 1]'), single ([0 0 1 2 2 1 0 0])');
%! for method = {"euclidean", "chessboard", "cityblock"}
%!   assert (envelopedist ([1 0], method{1}), single ([0 1]));
%! endfor
%! [dist, idx] = envelopedist ([0 1 0]);
%! assert (dist, single ([1 0 1]));
%! assert (idx, uint32 ([2 2 2]));
%! [dist, idx] = envelopedist ([0 1 0]');
%! assert (idx, uint32 ([2 2 2]'));
%! [dist, idx] = envelopedist ([1 1 0 1 1]);
%! assert (idx, uint32 ([1 2 2 4 5]));
%! [dist, idx] = envelopedist ([0 1 0 0 0 1 1 1 0 0 1 1 1 1 0 0 0 0]);
%! assert (dist, single ([1 0 1 2 1 0 0 0 1 1 0 0 0 0 1 2 3 4]));
%! assert (idx, uint32 ([2 2 2 2 6 6 7 8 8 11 11 12 13 14 14 14 14 14]));
%! [dist, idx] = envelopedist ([1 1 0 0 0 1 1 1 0 0 1 1 1 1 0 0 0 1]);
%! assert (dist, single ([0 0 1 2 1 0 0 0 1 1 0 0 0 0 1 2 1 0]));
%! assert (idx, uint32 ([1 2 2 2 6 6 7 8 8 11 11 12 13 14 14 14 18 18]));
%! assert (envelopedist ([0 0]), single ([Inf, Inf]));

%!test # against the image package's bwdist on random 2-D images
%! pkg load image
%! rand ("seed", 3);
%! for trial = 1:30
%!   bw = rand (randi (40), randi (40)) < [0.01 0.2 0.7](mod (trial, 3) + 1);
%!   if (! any (bw(:))), bw(1) = true; endif
%!   for method = {"euclidean", "cityblock", "chessboard"}
%!     [d, idx] = envelopedist (bw, method{1});
%!     [d1, idx1] = bwdist (bw, method{1});
%!     assert (class (d), class (d1));
%!     assert (class (idx), class (idx1));
%!     if (strcmp (method{1}, "euclidean"))
%!       assert (d, d1, 1e-6 * max (d1(:)));
%!     else
%!       assert (d, d1);
%!     endif
%!     check_metric_index (bw, d, idx, method{1});
%!   endfor
%! endfor

%!test # envelopescan's bits: the same transform of the same features
%! rand ("seed", 8);
%! for trial = 1:20
%!   im = rand (randi (30), randi (30));
%!   im(rand (size (im)) < 0.7) = 0;
%!   if (! any (im(:) >= 0.5)), im(1) = 1; endif
%!   [d0, i0] = envelopescan (im);
%!   [d, i] = envelopedist (im >= 0.5);
%!   assert (d, single (d0));
%!   assert (i, uint32 (i0 + 1));
%! endfor

%!test # spacing: the distances scaled per axis, against brute force
%! rand ("seed", 5);
%! bw = rand (6, 5, 4) < 0.1; bw(2, 3, 1) = true;
%! for spacing = {[0.5 2 0.25], [3 1 1], 2}
%!   s = spacing{1};
%!   if (isscalar (s)), full = [s s s]; else, full = s; endif
%!   [d, idx] = envelopedist (bw, "euclidean", s);
%!   [d0, idx0] = brute_force (bw, "euclidean", full);
%!   assert (d, d0);
%!   assert (idx, idx0);
%! endfor
%! assert (envelopedist (bw, "euclidean", [1 1 1]), envelopedist (bw));
%! assert (envelopedist ([1 0 0], "euclidean", [7 0.5]), single ([0 0.5 1]));
%! ## lengths along trailing dimensions of size 1
%! [d, idx] = envelopedist (bw(:, :, 1), "euclidean", [0.5 2 0.25]);
%! assert (size (d), [6 5]);
%! assert ([d, idx], [envelopedist(bw(:, :, 1), "euclidean", [0.5 2]), ...
%!                   nthargout(2, @envelopedist, bw(:, :, 1), "euclidean", [0.5 2])]);
%! assert (envelopedist ([1 0 0], "euclidean", [1 3 1 1 1]), single ([0 3 6]));

%!test # empty arrays keep their size; a volume's outputs keep its dimensions
%! for sz = {[0 0], [0 3], [3 0], [2 0 4], [1 1 0]}
%!   [d, idx] = envelopedist (zeros (sz{1}));
%!   assert (size (d), sz{1});
%!   assert (size (idx), sz{1});
%!   assert (class (d), "single");
%! endfor
%! [d, idx] = envelopedist (true (2, 3, 4));
%! assert (d, zeros (2, 3, 4, "single"));
%! assert (idx, reshape (uint32 (1:24), 2, 3, 4));
%! d = envelopedist (5);
%! assert (d, single (0));

%!test # every thread count gives the same bits
%! rand ("seed", 2);
%! bw = rand (70, 60, 50) < 0.01;
%! old = getenv ("HULLKIT_NUM_THREADS");
%! setenv ("HULLKIT_NUM_THREADS", "1");
%! [d1, i1] = envelopedist (bw);
%! c1 = envelopedist (bw, "cityblock");
%! setenv ("HULLKIT_NUM_THREADS", "7");
%! [d7, i7] = envelopedist (bw);
%! c7 = envelopedist (bw, "cityblock");
%! setenv ("HULLKIT_NUM_THREADS", old);
%! assert (d7, d1);
%! assert (i7, i1);
%! assert (c7, c1);
%! ## a sample of elements against brute force
%! f = find (bw);
%! [fr, fc, fp] = ind2sub (size (bw), f);
%! for p = randi (numel (bw), 1, 200)
%!   [r, c, q] = ind2sub (size (bw), p);
%!   [best, k] = min ((fr - r) .^ 2 + (fc - c) .^ 2 + (fp - q) .^ 2);
%!   assert ([d1(p), i1(p)], [single(sqrt (best)), uint32(f(k))]);
%! endfor

%!error <envelopedist: expected 1 to 3 inputs, got 0> envelopedist ()
%!error <expected 1 to 3 inputs, got 4> envelopedist (1, "euclidean", 1, 1)
%!error <returns at most 2 outputs> [a, b, c] = envelopedist (1)
%!error <must be a numeric or logical array> envelopedist ({1})
%!error <must be a numeric or logical array> envelopedist ("ab")
%!error <must be a full array> envelopedist (sparse ([1 0]))
%!error <must be real> envelopedist ([1i 0])
%!error <must be a character string> envelopedist ([1 0], 3)
%!error <unknown METHOD 'manhattan'> envelopedist ([1 0], "manhattan")
%!error <'quasi-euclidean' method is not implemented> envelopedist ([1 0], "quasi-euclidean")
%!error <one element or one per dimension of BW \(3\)> envelopedist (ones (2, 2, 2), "euclidean", [1 2])
%!error <must be a real, full double array> envelopedist ([1 0], "euclidean", single ([1 1]))
%!error <argument 3 \(SPACING\) must hold finite lengths from 1e-100 to 1e100; element 2 is 0> envelopedist ([1 0], "euclidean", [1 0])
%!error <element 2 is NaN> envelopedist ([1 0], "euclidean", [1 NaN])
%!error <element 3 is -1> envelopedist ([1 0], "euclidean", [1 1 -1])
%!error <element 1 is inf> envelopedist ([1 0], "euclidean", Inf)
%!error <element 1 is 1[.0-9]*e-101> envelopedist ([1 0], "euclidean", [1e-101 1])
%!error id=envelopedist:badSpacing envelopedist ([1 0], "euclidean", [1 2e100])
%!error <for the 'euclidean' method only> envelopedist ([1 0], "cityblock", [1 1])
%!error id=envelopedist:unknownMethod envelopedist ([1 0], "")
%!test # method names ignore letter case
%! assert (envelopedist ([1 0 0], "CityBlock"), single ([0 1 2]));
