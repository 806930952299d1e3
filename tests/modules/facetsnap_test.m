## Tests of the facetsnap module through the host.
## The reference triangle: A (0,0,0), B (1,0,0), C (0,1,0), indices 10, 20, 30.

%!shared A, B, C
%! A = [0; 0; 0]; B = [1; 0; 0]; C = [0; 1; 0];

%!test # face, edges and corners: point and index column
%! cases = {[0.25; 0.25; 5], [0.25; 0.25; 0], [10; 20; 30], "above the face";
%!          [0.5; -1; 0],    [0.5; 0; 0],     [10; 20],     "edge AB";
%!          [1; 1; 0],       [0.5; 0.5; 0],   [20; 30],     "edge BC";
%!          [-1; 2; 0],      [0; 1; 0],       30,           "corner C, from edge AC";
%!          [-1; -1; 0],     [0; 0; 0],       10,           "corner A";
%!          [0.5; 0; 3],     [0.5; 0; 0],     [10; 20; 30], "above edge AB: the closed face"};
%! for j = 1:rows (cases)
%!   [q, k] = facetsnap (A, B, C, cases{j, 1}, 10, 20, 30);
%!   assert ([q; NaN; k(:)], [cases{j, 2}; NaN; cases{j, 3}(:)], 1e-15);
%! endfor

%!test # labels truncated toward zero and copied through, negative ones too
%! [~, k] = facetsnap (A, B, C, [0.5; -1; 0], 4.9, -2.7, 30);
%! assert (k, [4; -2]);
%! [~, k] = facetsnap (A, B, C, [1; 1; 0], 0, -2147483648, 2147483647.5);
%! assert (k, [-2147483648; 2147483647]);

%!test # reversed corner order: same point, indices in argument order
%! [q, k] = facetsnap (A, C, B, [0.25; 0.25; 5], 10, 30, 20);
%! assert (q, [0.25; 0.25; 0], 1e-15); assert (k, [10; 30; 20]);

%!test # rows, longer arrays and integer scalars read like columns
%! [q0, k0] = facetsnap (A, B, C, [1; 1; 0], 10, 20, 30);
%! [q1, k1] = facetsnap (A', [B; 7], C', [1 1 0], int32 (10), 20, uint8 (30));
%! assert (q1, q0); assert (k1, k0); assert (size (q1), [3 1]);

%!test # zero-length edge stands for its corner; NaN gives NaN, never garbage
%! [q, k] = facetsnap (A, A, C, [-1; -1; 0], 10, 20, 30);
%! assert (q, A); assert (k, 10);
%! [q, k] = facetsnap (A, B, C, [NaN; 0; 0], 10, 20, 30);
%! assert (all (isnan (q))); assert (size (k), [0 1]);

%!test # against sampling: never farther than the best sample, always in the triangle
%! rand ("seed", 7);
%! [u, v] = meshgrid (linspace (0, 1, 201));
%! keep = u + v <= 1; u = u(keep)'; v = v(keep)';
%! for trial = 1:40
%!   T = 4 * rand (3, 3) - 2; p = 4 * rand (3, 1) - 2;
%!   samples = T(:, 1) .* (1 - u - v) + T(:, 2) .* u + T(:, 3) .* v;
%!   best = sqrt (min (sum ((samples - p) .^ 2, 1)));
%!   q = facetsnap (T(:, 1), T(:, 2), T(:, 3), p, 1, 2, 3);
%!   assert (norm (q - p) <= best + 1e-12);
%!   w = [T; 1 1 1] \ [q; 1];  # barycentric weights of q
%!   assert (all (w >= -1e-9));
%! endfor

%!test # slivers: a face test from a determinant of rounding noise answered far off the triangle
%! a = [0.1; 0.2; 0.3]; b = [0.5; 0.7; 0.4]; c = a + 0.5 * (b - a);
%! [q, k] = facetsnap (a, b, c, [-0.3; -0.3; 0.2], 1, 2, 3);
%! assert (k, 1); assert (q, a); assert (norm (q - [-0.3; -0.3; 0.2]), 0.648074, 1e-6);
%! c1 = [1.3867; -0.32; 0]; c2 = [-0.9005; -0.5633; 0]; c3 = c1 - (c2 - c1) + [0; 1e-8; 0];
%! p = c1 - 3 * (c2 - c1);
%! [q, k] = facetsnap (c1, c2, c3, p, 1, 2, 3);
%! assert (k, 3); assert (q, c3); assert (norm (q - p), 4.600208, 1e-6);
%! a = [0.2576579939235316; -0.47464982771365416; 0.9448913188230003];
%! b = [18538.69175189832; 23563.739314650946; 5265.5637797564];
%! c = [9269.475351652942; 11781.633464978067; 2633.2547312303277];
%! p = [-5315.401333886344; -39026.365703142634; 17380.45748210687];
%! assert (norm (facetsnap (a, b, c, p, 1, 2, 3) - p), 43050, 1);

%!test # output counts 0 to 2
%! facetsnap (A, B, C, [1; 1; 0], 10, 20, 30);
%! assert (ans, [0.5; 0.5; 0]);
%! q = facetsnap (A, B, C, [1; 1; 0], 10, 20, 30);
%! assert (size (q), [3 1]);

## Refused calls, by identifier.
%!error id=facetsnap:tooFewInputs facetsnap ()
%!error id=facetsnap:tooFewInputs facetsnap ([0;0;0], [1;0;0], [0;1;0], [1;1;0], 10, 20)
%!error id=facetsnap:tooManyOutputs [a, b, c] = facetsnap ([0;0;0], [1;0;0], [0;1;0], [1;1;0], 10, 20, 30)
%!error <argument 1 \(corner A\)> facetsnap (@sin, [1;0;0], [0;1;0], [1;1;0], 10, 20, 30)
%!error id=facetsnap:notRealDouble facetsnap ([0;0;0], {1, 0, 0}, [0;1;0], [1;1;0], 10, 20, 30)
%!error id=facetsnap:notRealDouble facetsnap ([0;0;0], [1;0;0], single ([0;1;0]), [1;1;0], 10, 20, 30)
%!error id=facetsnap:notRealDouble facetsnap ([0;0;0], [1;0;0], [0;1;0], sparse ([1;1;0]), 10, 20, 30)
%!error id=facetsnap:notRealDouble facetsnap ([0;0;0], [1;0;0], [0;1;0], [1;1;1i], 10, 20, 30)
%!error <argument 4 \(query point p\) must have at least 3 elements> facetsnap ([0;0;0], [1;0;0], [0;1;0], [1;1], 10, 20, 30)
%!error id=facetsnap:notScalar facetsnap ([0;0;0], [1;0;0], [0;1;0], [1;1;0], [], 20, 30)
%!error id=facetsnap:notScalar facetsnap ([0;0;0], [1;0;0], [0;1;0], [1;1;0], 10, "20", 30)
%!error <argument 5 \(vertex index iA\)> facetsnap ([0;0;0], [1;0;0], [0;1;0], [1;1;0], NaN, 20, 30)
%!error id=facetsnap:indexOutOfRange facetsnap ([0;0;0], [1;0;0], [0;1;0], [1;1;0], 10, 2^31, 30)
%!error id=facetsnap:indexOutOfRange facetsnap ([0;0;0], [1;0;0], [0;1;0], [1;1;0], 10, 20, -2147483649)
%!error id=facetsnap:indexOutOfRange facetsnap ([0;0;0], [1;0;0], [0;1;0], [1;1;0], 10, 20, Inf)
