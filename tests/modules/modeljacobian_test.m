## Tests of modelsnap's derivatives and the modeljacobian module.

## The unit normals modeljacobian takes, as its help gives them.
%!function n = normals (P, q, s)
%!  n = q - s; len = sqrt (sum (n .^ 2, 1));
%!  flat = len == 0; n(:, flat) = P(:, flat) - s(:, flat);
%!  n ./= sqrt (sum (n .^ 2, 1));
%!endfunction

## Central differences of modelsnap's d in every parameter of [C(:); R(:)]
## (step h) and of every point coordinate, with a flag per point: true where
## no step changed its part or its feature (the point is away from feature
## boundaries and ties by more than h).
%!function [D, Dp, smooth] = central_differences (C, R, E, T, P, h)
%!  [~, part, ~, ~, k] = modelsnap (C, R, E, T, P);
%!  S = columns (C); N = columns (P);
%!  D = zeros (N, 4 * S); Dp = zeros (3, N); smooth = true (1, N);
%!  x = [C(:); R(:)];
%!  for m = 1:4 * S
%!    d = cell (1, 2);
%!    for side = 1:2
%!      y = x; y(m) += (2 * side - 3) * h;
%!      [d{side}, part_h, ~, ~, k_h] = modelsnap (reshape (y(1:3 * S), 3, S), y(3 * S + 1:end), E, T, P);
%!      smooth &= part_h' == part' & all (k_h == k, 1);
%!    endfor
%!    D(:, m) = (d{2} - d{1}) / (2 * h);
%!  endfor
%!  for a = 1:3
%!    d = cell (1, 2);
%!    for side = 1:2
%!      Ph = P; Ph(a, :) += (2 * side - 3) * h;
%!      [d{side}, part_h, ~, ~, k_h] = modelsnap (C, R, E, T, Ph);
%!      smooth &= part_h' == part' & all (k_h == k, 1);
%!    endfor
%!    Dp(a, :) = (d{2} - d{1})' / (2 * h);
%!  endfor
%!endfunction

## On random chains, fans and meshes and on the hand fixture, every
## derivative of modelsnap's d (each sphere's centre and radius, and the
## point) against central differences, relative error below 1e-6 per point,
## at points away from feature boundaries, ties and the skeleton. Caps,
## sides and faces all take part.
%!test
%! addpath (fullfile (fileparts (which ("run_module_test")), "..", "fixtures"));
%! rand ("seed", 40); randn ("seed", 40);
%! models = {};
%! for layout = {"chain", "fan", "mesh"}
%!   for equal = [true false]
%!     [C, R, E, T] = random_sphere_model (layout{1}, equal);
%!     models(end + 1, :) = {C, R, E, T};
%!   endfor
%! endfor
%! [C, R, E, T] = hand_model ();
%! models(end + 1, :) = {C, R, E, T};
%! seen = zeros (1, 3);
%! for i = 1:rows (models)
%!   [C, R, E, T] = models{i, :};
%!   lo = min (C - R, [], 2); hi = max (C + R, [], 2);
%!   P = (lo + hi) / 2 + 0.6 * (hi - lo) .* (rand (3, 150) - 0.5);
%!   [d, part, q, s, k, w] = modelsnap (C, R, E, T, P);
%!   n = normals (P, q, s);
%!   J = modeljacobian (C, R, k, w, n);
%!   assert (issparse (J)); assert (size (J), [columns(P), 4 * columns(C)]);
%!   [D, Dp, smooth] = central_differences (C, R, E, T, P, 1e-6);
%!   use = smooth & sqrt (sum ((P - s) .^ 2, 1)) > 1e-3;
%!   assert (nnz (use) > 0.8 * columns (P));
%!   error = sqrt (sum ((D(use, :) - J(use, :)) .^ 2, 2)) ./ sqrt (sum (J(use, :) .^ 2, 2));
%!   assert (max (error) < 1e-6, "model %d: relative error %g", i, max (error));
%!   error = sqrt (sum ((Dp(:, use) - n(:, use)) .^ 2, 1));
%!   assert (max (error) < 1e-6, "model %d: point derivative off by %g", i, max (error));
%!   seen += accumarray (sum (k(:, use) > 0, 1)', 1, [3 1])';
%! endfor
%! assert (all (seen > 50), "feature sizes 1, 2, 3 used %d, %d, %d times", seen);

## The sparse layout against sparse() of the stated entries: spheres named
## twice (weights summed), features of 0 (their weights ignored), zero
## weights and zero normal components (not stored), NaN (stored), spheres
## no point names, and rows ascending in every column.
%!test
%! rand ("seed", 41);
%! S = 7; N = 300;
%! k = randi ([0 S], 3, N); k(:, 1:20) = [3; 3; 0] .* ones (1, 20); k(:, 21) = [2; 0; 2];
%! k(k == 5) = 6;   # sphere 5 appears nowhere
%! k(:, 41) = [1; 2; 4]; w = rand (3, N); w(:, 30:40) = 0; w(2, 41) = NaN;
%! n = randn (3, N); n(:, 50:60) = [0; 1; 0] .* ones (1, 11); n(:, 61) = [0; 0; -0];
%! J = modeljacobian (randn (3, S), rand (1, S), k, w, n);
%! [j, i] = find (k > 0);
%! at = sub2ind (size (k), j, i);
%! rows = [i; i; i; i];
%! cols = [3 * (k(at) - 1) + 1; 3 * (k(at) - 1) + 2; 3 * k(at); 3 * S + k(at)];
%! vals = -[w(at) .* n(1, i)'; w(at) .* n(2, i)'; w(at) .* n(3, i)'; w(at)];
%! expected = sparse (rows, cols, vals, N, 4 * S);
%! assert (size (J), [N, 4 * S]);
%! assert (isequaln (full (J), full (expected)));
%! assert (nnz (J), nnz (expected));
%! assert (nnz (J), nnz (full (J)));   # no stored zeros
%! [r, c] = find (J);
%! assert (all (diff (r)(diff (c) == 0) > 0));
%! assert (J(1, 3 * S + 3), -(w(1, 1) + w(2, 1)), eps);
%! assert (nnz (J(:, [13:15, 3 * S + 5])), 0);
%! assert (nnz (J(30:40, :)), 0);
%! assert (isnan (J(41, 3 * S + k(2, 41))));

## With a chain G, J * G without forming J: the product of the sparse J to
## rounding, a point without entries a row of zeros, and an Inf or NaN of G
## only where the point's J is nonzero in that row of G.
%!test
%! rand ("seed", 42); randn ("seed", 42);
%! S = 9; N = 2000;
%! k = randi ([0 S], 3, N); k(:, 1:5) = 0; w = rand (3, N); n = randn (3, N);
%! C = randn (3, S); R = rand (1, S);
%! J = modeljacobian (C, R, k, w, n);
%! for m = [0 1 7 40]
%!   G = randn (4 * S, m);
%!   JG = modeljacobian (C, R, k, w, n, G);
%!   assert (size (JG), [N m]); assert (! issparse (JG));
%!   if (m == 0) continue; endif
%!   assert (JG, full (J * G), 1e-14 * max (1, max (abs (full (J * G)(:)))));
%!   assert (JG(1:5, :), zeros (5, m));
%! endfor
%! G = randn (4 * S, 2); G(3 * S + 2, 1) = Inf; G(4, 2) = NaN;   # sphere 2's radius, its centre's x
%! JG = modeljacobian (C, R, k, w, n, G);
%! uses_radius = any (k == 2, 1)'; uses_centre = uses_radius & n(1, :)' != 0;
%! assert (isinf (JG(:, 1)), uses_radius);
%! assert (isnan (JG(:, 2)), uses_centre);
%! assert (size (modeljacobian (C, R, zeros (3, 0), zeros (3, 0), zeros (3, 0), G)), [0 2]);

## With distances d as well, the normal equations of J * G: H and g as the
## products of the full J * G to rounding, H exactly symmetric; a NaN
## distance reaches g alone; d as a row or a column; no points or no
## parameters.
%!test
%! rand ("seed", 43); randn ("seed", 43);
%! S = 8; N = 20011;   # several chunks of points
%! k = randi ([0 S], 3, N); w = rand (3, N); n = randn (3, N); G = randn (4 * S, 7);
%! C = zeros (3, S); R = zeros (1, S); d = randn (N, 1);
%! A = modeljacobian (C, R, k, w, n, G);
%! [H, g] = modeljacobian (C, R, k, w, n, G, d);
%! assert (size (H), [7 7]); assert (size (g), [7 1]);
%! assert (H, A' * A, 1e-13 * max (abs (H(:))));
%! assert (g, A' * d, 1e-13 * max (abs (g)));
%! assert (isequal (H, H'));
%! assert (isequal (modeljacobian (C, R, k, w, n, G, d'), H));
%! d(5) = NaN; [H2, g2] = modeljacobian (C, R, k, w, n, G, d);
%! assert (isequal (H2, H)); assert (all (isnan (g2) == any (A(5, :) != 0, 1)'));
%! [H, g] = modeljacobian (C, R, zeros (3, 0), zeros (3, 0), zeros (3, 0), G, []);
%! assert (H, zeros (7)); assert (g, zeros (7, 1));
%! [H, g] = modeljacobian (C, R, k, w, n, zeros (4 * S, 0), d);
%! assert (size (H), [0 0]); assert (size (g), [0 1]);
%! G = randn (4 * S, 100);   # more parameters: shorter chunks of points
%! A = modeljacobian (C, R, k, w, n, G);
%! [H, g] = modeljacobian (C, R, k, w, n, G, d);
%! assert (H, A' * A, 1e-13 * max (abs (H(:))));
%! assert (g, A' * d, 1e-13 * max (abs (g)));

## Shapes at the edges: no points, no spheres, one point with no feature;
## a row or a column of radii.
%!test
%! assert (size (modeljacobian (zeros (3, 4), ones (1, 4), zeros (3, 0), zeros (3, 0), zeros (3, 0))), [0 16]);
%! assert (size (modeljacobian (zeros (3, 0), [], zeros (3, 2), ones (3, 2), ones (3, 2))), [2 0]);
%! J = modeljacobian (zeros (3, 2), [1; 1], zeros (3, 1), ones (3, 1), ones (3, 1));
%! assert (issparse (J)); assert (size (J), [1 8]); assert (nnz (J), 0);

## Refused calls, by identifier.
%!shared C, R, k, w, n
%! C = [0 0 0; 4 0 0]'; R = [1 0.5]; k = [1; 2; 0]; w = [0.5; 0.5; 0]; n = [0; 1; 0];
%!error id=modeljacobian:badSphereNumber modeljacobian (C, R, [1; 3; 0], w, n)
%!error <holds -1 in column 1, row 2> modeljacobian (C, R, [1; -1; 0], w, n)
%!error id=modeljacobian:badSphereNumber modeljacobian (C, R, [1; 1.5; 0], w, n)
%!error id=modeljacobian:badSphereNumber modeljacobian (C, R, [1; NaN; 0], w, n)
%!error id=modeljacobian:wrongSize modeljacobian (C, [R 1], k, w, n)
%!error id=modeljacobian:wrongSize modeljacobian (C, R, k, [w w], n)
%!error id=modeljacobian:wrongSize modeljacobian (C, R, k, w, zeros (3, 0))
%!error id=modeljacobian:wrongRows modeljacobian (C', R, k, w, n)
%!error id=modeljacobian:wrongRows modeljacobian (C, R, k(1:2), w, n)
%!error id=modeljacobian:wrongRows modeljacobian (C, R, k, w', n)
%!error id=modeljacobian:notRealDouble modeljacobian (C, R, int32 (k), w, n)
%!error id=modeljacobian:notRealDouble modeljacobian (C, R, k, sparse (w), n)
%!error id=modeljacobian:notRealDouble modeljacobian (C, R, k, w, single (n))
%!error id=modeljacobian:tooFewInputs modeljacobian (C, R, k, w)
%!error <must be a matrix with 8 rows> modeljacobian (C, R, k, w, n, ones (7, 2))
%!error id=modeljacobian:wrongRows modeljacobian (C, R, k, w, n, ones (8, 2, 2))
%!error id=modeljacobian:notRealDouble modeljacobian (C, R, k, w, n, sparse (ones (8, 2)))
%!error <must be a vector of 1 distances> modeljacobian (C, R, k, w, n, ones (8, 2), [1 2])
%!error id=modeljacobian:notRealDouble modeljacobian (C, R, k, w, n, ones (8, 2), int8 (1))
%!error id=modeljacobian:tooManyOutputs [a, b] = modeljacobian (C, R, k, w, n, ones (8, 2))
%!error id=modeljacobian:tooManyOutputs [a, b, c] = modeljacobian (C, R, k, w, n, ones (8, 2), 1)
%!error id=modeljacobian:tooManyOutputs [a, b] = modeljacobian (C, R, k, w, n)
