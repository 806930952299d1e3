## Tests of the modelsnap module through the host.

## Points for a model: around and inside it, far away, at every centre, on
## every capsule's axis and at every slab's centroid.
%!function P = points_for (C, R, E, T, count)
%!  lo = min (C - R, [], 2); hi = max (C + R, [], 2);
%!  P = (lo + hi) / 2 + 1.2 * (hi - lo) / 2 .* (2 * rand (3, count) - 1);
%!  P(:, 1:10:end) *= 30;
%!  w = rand (1, columns (E));
%!  P = [P, C, C(:, E(1, :)) .* w + C(:, E(2, :)) .* (1 - w), ...
%!       (C(:, T(1, :)) + C(:, T(2, :)) + C(:, T(3, :))) / 3];
%!endfunction

## The part's exact hull of balls.
%!function d = part_hull_distance (C, R, E, T, part, P)
%!  if (part <= columns (E)) s = E(:, part); else s = T(:, part - columns (E)); endif
%!  d = hull_of_balls_distance (C(:, s), R(s), P);
%!endfunction

## Random chains, fans and meshes with equal and very unequal radii: d and
## part equal the minimum over the single-part modules bit for bit (ties to
## the lowest part, repeated parts planted), d agrees with the exact hull
## of the part's balls, and q, s and k have their properties.
%!test
%! rand ("seed", 21); randn ("seed", 21);
%! for layout = {"chain", "fan", "mesh"}
%!   for equal = [true false]
%!     [C, R, E, T] = random_sphere_model (layout{1}, equal);
%!     E = [E, fliplr(E(:, 1:2))]; T = [T, T(:, 1)];  # repeated parts tie
%!     P = points_for (C, R, E, T, 400);
%!     [d, part, q, s, k, w] = modelsnap (C, R, E, T, P);
%!     assert (nthargout (1:5, @modelsnap, C, R, E, T, P), {d, part, q, s, k});
%!     D = per_part_distances (C, R, E, T, P);
%!     [expected, expected_part] = min (D, [], 2);
%!     assert (d, expected);
%!     assert (signbit (d), signbit (expected));
%!     assert (part, expected_part);
%!     assert (all (part <= columns (E) - 2 | part > columns (E) & part < columns (E) + columns (T)));
%!     assert (size (q), size (P)); assert (size (s), size (P)); assert (size (k), size (P));
%!     assert (all (isfinite ([d'; part'; q; s; k])(:)));
%!     scale = 1 + max (abs (P), [], 1)';
%!     assert (abs (sqrt (sum ((P - q) .^ 2, 1))' - abs (d)) < 1e-12 * scale);
%!     for j = unique (part)'
%!       at = find (part == j)'; sc = scale(at);
%!       assert (part_hull_distance (C, R, E, T, j, P(:, at)), d(at), 1e-9 * sc);
%!       ## q on the part's surface, s at depth |q - s| in it, and q on the
%!       ## ray from s through p (unless p is its own skeleton point, to
%!       ## rounding: then q lies in a fixed direction)
%!       rho = sqrt (sum ((q(:, at) - s(:, at)) .^ 2, 1))';
%!       assert (part_hull_distance (C, R, E, T, j, q(:, at)), zeros (size (at))', 1e-9 * sc);
%!       assert (part_hull_distance (C, R, E, T, j, s(:, at)), -rho, 1e-9 * sc);
%!       V = P(:, at) - s(:, at); lv = sqrt (sum (V .^ 2, 1))';
%!       ray = find (lv > 1e-9 * sc);
%!       if (isempty (ray)) continue; endif
%!       U = V(:, ray) ./ lv(ray)'; W = q(:, at(ray)) - s(:, at(ray));
%!       assert (all (sqrt (sum (cross (U, W) .^ 2, 1))' < 1e-9 * sc(ray)));
%!       assert (all (sum (U .* W, 1) > 0));
%!     endfor
%!     ## w: the weights of s over the feature's spheres, 0 where k is;
%!     ## they rebuild s and the local radius
%!     assert (all (w(:) >= 0 & w(:) <= 1)); assert (w(k == 0), zeros (nnz (k == 0), 1));
%!     assert (sum (w, 1), ones (1, columns (P)), 1e-14);
%!     Ck = zeros (3, 3, columns (P)); Rk = zeros (3, columns (P)); on = k > 0;
%!     for j = 1:3
%!       Ck(:, j, on(j, :)) = reshape (C(:, k(j, on(j, :))), 3, 1, []); Rk(j, on(j, :)) = R(k(j, on(j, :)));
%!     endfor
%!     rebuilt = squeeze (sum (Ck .* reshape (w, 1, 3, []), 2));
%!     assert (max (abs (rebuilt - s), [], 1)' < 1e-12 * scale);
%!     assert (abs (sum (w .* Rk, 1) - sqrt (sum ((q - s) .^ 2, 1)))' < 1e-12 * scale);
%!     ## k: the feature q lies on, padded with 0
%!     for i = 1:columns (P)
%!       f = k(k(:, i) > 0, i);
%!       assert (k(numel (f) + 1:end, i), zeros (3 - numel (f), 1));
%!       if (part(i) <= columns (E)) assert (any (numel (f) == [1 2])); endif
%!       switch (numel (f))
%!         case 1
%!           assert (norm (q(:, i) - C(:, f)), R(f), 1e-9 * scale(i));
%!         case 2
%!           assert (capsulegap (C(:, f(1)), C(:, f(2)), R(f(1)), R(f(2)), q(:, i)), 0, 1e-9 * scale(i));
%!         case 3
%!           [F, G] = slabfaces (C(:, f(1)), C(:, f(2)), C(:, f(3)), R(f(1)), R(f(2)), R(f(3)));
%!           n = cross (F(:, 2) - F(:, 1), F(:, 3) - F(:, 1)); m = cross (G(:, 2) - G(:, 1), G(:, 3) - G(:, 1));
%!           off = min (abs ((n / norm (n))' * (q(:, i) - F(:, 1))), abs ((m / norm (m))' * (q(:, i) - G(:, 1))));
%!           assert (off < 1e-9 * scale(i));
%!       endswitch
%!     endfor
%!   endfor
%! endfor

## The hand-like fixture and nine of them (279 parts) against a synthetic
## depth frame: the single-part modules' minimum, bit for bit.
%!test
%! addpath (fullfile (fileparts (which ("run_module_test")), "..", "fixtures"));
%! for copies = [1 9]
%!   [C, R, E, T] = hand_model (copies);
%!   P = depth_frame (C, R, E, T, 60 * sqrt (copies));
%!   [d, part] = modelsnap (C, R, E, T, P);
%!   [expected, expected_part] = min (per_part_distances (C, R, E, T, P), [], 2);
%!   assert (d, expected);
%!   assert (part, expected_part);
%!   assert (max (abs (d)) < 0.5);  # near the surface
%! endfor

## Overlapping parts, a point exactly on an axis and at a centre: no NaN,
## minus the local radius.
%!test
%! C = [0 0 0; 4 0 0; 2 1 0; 2 -1 0]'; R = [1 1 1.5 0.2];
%! E = [1 2; 3 4]'; T = [1 2 3]';
%! P = [2 0 0; 0 0 0; 4 0 0; 2 1 0; 1 0 0]';
%! [d, part, q, s, k] = modelsnap (C, R, E, T, P);
%! assert (isequal (d, min (per_part_distances (C, R, E, T, P), [], 2)));
%! assert (all (isfinite ([q; s; k])(:)));
%! assert (d(2), -1); assert (k(:, 2), [1; 0; 0]);
%! assert (d(4), -1.5, 1e-15);

## A slab with one sphere inside the capsule of the other two is that
## capsule; the other outputs only when asked for, and empty point sets.
%!test
%! C = [0 0 0; 4 0 0; 2 0.3 0]'; R = [1 1 0.5];
%! P = randn (3, 50) * 3;
%! assert (modelsnap (C, R, [], [1; 3; 2], P), capsulegap (C(:, 1), C(:, 2), 1, 1, P));
%! [d, part] = modelsnap (C, R, [1; 2], [1; 3; 2], P);
%! assert (part, ones (50, 1));
%! [d, part, q, s, k, w] = modelsnap (C, R, [1; 2], zeros (3, 0), zeros (3, 0));
%! assert (size (d), [0 1]); assert (size (part), [0 1]);
%! assert (size (q), [3 0]); assert (size (s), [3 0]); assert (size (k), [3 0]);
%! assert (size (w), [3 0]);
%! assert (class (k), "double");
%! modelsnap (C, R', [1; 2], [], [1; 2; 3]);
%! assert (ans, capsulegap (C(:, 1), C(:, 2), 1, 1, [1; 2; 3]));

%!test # a NaN point: NaN distance, part 1, no feature, no weights
%! [d, part, q, s, k, w] = modelsnap ([0 0 0; 4 0 0]', [1 1], [1; 2], [], [NaN; 0; 0]);
%! assert (isnan (d)); assert (part, 1); assert (all (isnan (q))); assert (k, [0; 0; 0]);
%! assert (w, [0; 0; 0]);

## The lengths of the columns of X, without overflowing squares.
%!function n = column_norms (X)
%!  m = max (abs (X), [], 1);
%!  n = m .* sqrt (sum ((X ./ m) .^ 2, 1));
%!endfunction

## Any magnitude: the calls as reported, each the model at scale 1 times the
## scale (a Slab was refused above 2^254 and taken for a Capsule from 1e154
## on, a Capsule at 1e-170 refused, a model of size 1e-11 and one at 1e8
## answered off the ray from s through p, far points answered NaN).
%!test
%! C = [0 0 0; 4 0 0; 1 3 0]'; R = [1.5 1 0.75]; p = [1; 2; 2];
%! d1 = modelsnap (C, R, [], [1; 2; 3], p);
%! for s = [2^255, 1e154, 1e200, 1e-200]
%!   assert (modelsnap (C * s, R * s, [], [1; 2; 3], p * s) / s, d1, 4 * eps);
%! endfor
%!test
%! C = [0 0 0; 4 0 0]' * 1e-170; R = [1.5 1] * 1e-170; p = [1; 2; 2] * 1e-170;
%! assert (modelsnap (C, R, [1; 2], [], p), capsulegap (C(:, 1), C(:, 2), R(1), R(2), p));
%!test
%! for c = {{[0 0 0; 4 0 0]' * 1e-11, [1.5 1] * 1e-11, [1; 2; 2] * 1e-11}, ...
%!          {[0 0 0; 4 0 0]' + 1e8, [1.5 1], [2; 0.005; 0.003] + 1e8}}
%!   [C, R, p] = c{1}{:};
%!   [d, ~, q] = modelsnap (C, R, [1; 2], [], p);
%!   assert (norm (p - q), abs (d), 1e-12 * abs (d));
%! endfor
%!test
%! P = [1e155 1e300 -1e200; 1e155 0 3e199; 0 1e300 1e199];
%! for s = [1, 1e154]
%!   [d, ~, q, sk] = modelsnap ([0 0 0; 4 0 0]' * s, [1.5 1] * s, [1; 2], [], P);
%!   assert (all (isfinite ([q; sk])(:)));
%!   assert (d, column_norms (P - q)', 1e-15 * d);
%! endfor

%!test # a cloud in no order (answered in an order of its own, found on the threads): each point's answers
%! [C, R, E, T] = hand_model ();
%! rand ("seed", 5);
%! P = [16 * rand(1, 40000) - 7; 33 * rand(1, 40000) - 17; 8 * rand(1, 40000) - 4];
%! [~, by_x] = sort (P(1, :));
%! out = cell (1, 6); sorted = cell (1, 6);
%! [out{:}] = modelsnap (C, R, E, T, P);
%! [sorted{:}] = modelsnap (C, R, E, T, P(:, by_x));
%! assert (sorted{1}, out{1}(by_x)); assert (sorted{2}, out{2}(by_x));
%! for j = 3:6
%!   assert (sorted{j}, out{j}(:, by_x));
%! endfor

%!test # the hand and points around it scaled by 2^k: every output times 2^k, bit for bit
%! [C, R, E, T] = hand_model ();
%! rand ("seed", 17);
%! P = [16 * rand(1, 2000) - 7; 33 * rand(1, 2000) - 17; 8 * rand(1, 2000) - 4];
%! [d, part, q, s, k, w] = modelsnap (C, R, E, T, P);
%! for e = [-1000, -200, 200, 1000]
%!   [ds, parts, qs, ss, ks, ws] = modelsnap (C * 2^e, R * 2^e, E, T, P * 2^e);
%!   assert ({ds, qs, ss}, {d * 2^e, q * 2^e, s * 2^e});
%!   assert ({parts, ks, ws}, {part, k, w});
%! endfor

## Refused models and calls, by identifier.
%!shared C, R, E, T, P
%! C = [0 0 0; 4 0 0; 0 4 0; 4 4 1]'; R = [1 0.8 0.6 0.5]; E = [2; 4]; T = [1; 2; 3]; P = [1; 2; 3];
%!error <Slab 2 \(column 2 of T\)> modelsnap (C, R, E, [1 1; 2 1; 3 1], P)
%!error id=modelsnap:degenerateSlab modelsnap ([-10 0 0; 0 1 0; 10 0 0]', [1 2.5 1], [], [1; 2; 3], P)
%!error id=modelsnap:degenerateCapsule modelsnap (C, [5 0.1 1 1], [1; 2], [], P)
%!error <Capsule 2 \(column 2 of E\)> modelsnap (C, R, [1 3; 2 3], [], P)
%!error <Capsule 2 \(column 2 of E\) names sphere 3 twice> modelsnap (C, R, [1 3; 2 3], [], P)
%!error <Slab 1 \(column 1 of T\) names sphere 2 three times> modelsnap (C, R, [], [2; 2; 2], P)
%!error <names sphere 1 twice, and the Capsule of it and sphere 2 is a single sphere> modelsnap ([0 0 0; 0.5 0 0]', [2 0.2], [], [1; 1; 2], P)
%!error <argument 3 \(capsules E\) must be a matrix with 2 rows, one Capsule per column> modelsnap (C, R, [1; 2; 3], [], P)
%!error <argument 4 \(slabs T\) must be a matrix with 3 rows, one Slab per column> modelsnap (C, R, [], [1; 2], P)
%!error <one centre per column> modelsnap (C', R, E, T, P)
%!error id=modelsnap:badSphereNumber modelsnap (C, R, [1; 5], T, P)
%!error id=modelsnap:badSphereNumber modelsnap (C, R, E, [1; 2; 0], P)
%!error id=modelsnap:badSphereNumber modelsnap (C, R, [1; 2.5], T, P)
%!error <holds NaN in column 1, row 2> modelsnap (C, R, [1; NaN], T, P)
%!error id=modelsnap:badRadius modelsnap (C, [1 -0.8 0.6 0.5], E, T, P)
%!error id=modelsnap:badRadius modelsnap (C, [1 NaN 0.6 0.5], E, T, P)
%!test # many parts, prepared by chunks on the threads: the lowest-numbered refused part is named
%! E = repmat ([2; 4], 1, 300); T = repmat ([1; 2; 3], 1, 300);
%! Tb = T; Tb(:, [290 140]) = 1;
%! fail ("modelsnap (C, R, E, Tb, P)", "Slab 140 \\(column 140 of T\\) names sphere 1 three times");
%! Eb = E; Eb(:, [299 170]) = 3;
%! fail ("modelsnap (C, R, Eb, Tb, P)", "Capsule 170 \\(column 170 of E\\)");
%! assert (modelsnap (C, R, E, T, P), modelsnap (C, R, E(:, 1), T(:, 1), P));
%!error id=modelsnap:notFinite modelsnap ([C, [Inf; 0; 0]], [R 1], E, T, P)
%!error id=modelsnap:noParts modelsnap (C, R, [], [], P)
%!error id=modelsnap:noParts modelsnap (C, R, zeros (2, 0), zeros (0, 3), P)
%!error id=modelsnap:wrongSize modelsnap (C, R(1:3), E, T, P)
%!error id=modelsnap:wrongSize modelsnap (C, [R; R], E, T, P)
%!error id=modelsnap:wrongRows modelsnap (C', R, E, T, P)
%!error id=modelsnap:wrongRows modelsnap (C, R, E', T, P)
%!error id=modelsnap:wrongRows modelsnap (C, R, E, T(1:2), P)
%!error id=modelsnap:wrongRows modelsnap (C, R, E, T, P')
%!error id=modelsnap:notRealDouble modelsnap (C, R, int32 (E), T, P)
%!error id=modelsnap:notRealDouble modelsnap (C, R, E, {T}, P)
%!error id=modelsnap:notRealDouble modelsnap (single (C), R, E, T, P)
%!error id=modelsnap:notRealDouble modelsnap (C, R, E, T, sparse (P))
%!error id=modelsnap:notRealDouble modelsnap (C, R, E, T, P * 1i)
%!error id=modelsnap:tooFewInputs modelsnap (C, R, E, T)
%!error id=modelsnap:tooManyOutputs [a, b, c, d, e, f, g] = modelsnap (C, R, E, T, P)
