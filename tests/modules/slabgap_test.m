## Tests of the slabgap module through the host.
## The reference slab: centres (0,0,0), (4,0,0), (0,4,0), radii 1, tangent
## triangles over the centres at z = 1 and z = -1.

%!shared c1, c2, c3, f1, f2, f3, g1, g2, g3, slab
%! c1 = [0; 0; 0]; c2 = [4; 0; 0]; c3 = [0; 4; 0]; up = [0; 0; 1];
%! f1 = c1 + up; f2 = c2 + up; f3 = c3 + up; g1 = c1 - up; g2 = c2 - up; g3 = c3 - up;
%! slab = {c1, c2, c3, 1, 1, 1, f1, f2, f3, g1, g2, g3};

%!test # faces, edges, pair rule and boundary: one distance per column
%! P = [1 1 3; 1 1 0.5; 1 1 0; 1 1 -2; 2 -3 0; 2 -1 0; 2.5 2.5 0; 3.9 -0.5 0; 5 0 0]';
%! d = slabgap (slab{:}, P);
%! assert (size (d), [9 1]);
%! assert (d, [2; -0.5; -1; 1; 2; 0; -(1 - sqrt (0.5)); -0.5; 0], 1e-12);
%! assert (! signbit (d(6)));

%!test # far points: finite, |p| less the support of the slab in p's direction
%! P = [1e154 1e155 1e200 -1e300; 1e154 1e155 1e200 2e299; 0 0 1e200 0];
%! m = max (abs (P), [], 1);
%! reach = m .* sqrt (sum ((P ./ m) .^ 2, 1));   # |p|, without overflowing squares
%! support = max ([c1, c2, c3]' * (P ./ reach) + 1, [], 1);
%! assert (slabgap (slab{:}, P), (reach - support)', 1e-15 * reach');

%!test # all three edges contain the point: edge 1 wins
%! s = {[0;0;0], [1;0;0], [0;1;0], 1, 1, 1, [0;0;1], [1;0;1], [0;1;1], [0;0;-1], [1;0;-1], [0;1;-1]};
%! assert (slabgap (s{:}, [-0.2; -0.2; 0]), 0.2 * sqrt (2) - 1, 1e-12);

%!test # unequal radii: the exact hull of three balls, by its support function
%! c = [0 3 0.5; 0 0.5 2.5; 0 0.3 -0.2]; r = [1; 0.4; 0.6];
%! N = tangent_plane_normals (c, r);
%! F = c + r' .* N(:, 1); G = c + r' .* N(:, 2);
%! rand ("seed", 3); P = 6 * rand (3, 400) - [1.5; 1.5; 3];
%! d = slabgap (c(:, 1), c(:, 2), c(:, 3), r(1), r(2), r(3), F(:, 1), F(:, 2), F(:, 3), ...
%!              G(:, 1), G(:, 2), G(:, 3), P);
%! assert (d, slabgap_vectorized (c, r, N, P), 1e-9);

%!test # centres on a line up to 1e-8: the sliver faces do not answer for a point beyond its end
%! c1 = [1.3867; -0.32; 0]; c2 = [-0.9005; -0.5633; 0]; c3 = c1 - (c2 - c1) + [0; 1e-8; 0];
%! up = [0; 0; 1]; p = c1 - 3 * (c2 - c1);
%! d = slabgap (c1, c2, c3, 1, 1, 1, c1 + up, c2 + up, c3 + up, c1 - up, c2 - up, c3 - up, p);
%! assert (d, 3.600208137711596, 1e-9);

%!test # empty point matrix and output counts 0 and 1
%! assert (size (slabgap (slab{:}, zeros (3, 0))), [0 1]);
%! slabgap (slab{:}, [1; 1; 3]);
%! assert (ans, 2);

%!test # rows, longer arrays and integer radii read like columns
%! s = slab; s{1} = c1'; s{7} = [f1; 5]; s{4} = int8 (1);
%! assert (slabgap (s{:}, [1; 1; 3]), 2);

## Refused calls, by identifier.
%!error id=slabgap:tooFewInputs slabgap ()
%!error id=slabgap:tooFewInputs slabgap (zeros (3, 1))
%!error id=slabgap:tooManyOutputs [a, b] = slabgap ([0;0;0], [4;0;0], [0;4;0], 1, 1, 1, [0;0;1], [4;0;1], [0;4;1], [0;0;-1], [4;0;-1], [0;4;-1], [1;1;3])
%!error <argument 2 \(centre c2\)> slabgap ([0;0;0], @sin, [0;4;0], 1, 1, 1, [0;0;1], [4;0;1], [0;4;1], [0;0;-1], [4;0;-1], [0;4;-1], [1;1;3])
%!error id=slabgap:notRealDouble slabgap ([0;0;0], [4;0;0], {0, 4, 0}, 1, 1, 1, [0;0;1], [4;0;1], [0;4;1], [0;0;-1], [4;0;-1], [0;4;-1], [1;1;3])
%!error id=slabgap:notRealDouble slabgap ([0;0;0], [4;0;0], [0;4;0], 1, 1, 1, single ([0;0;1]), [4;0;1], [0;4;1], [0;0;-1], [4;0;-1], [0;4;-1], [1;1;3])
%!error id=slabgap:notRealDouble slabgap ([0;0;0], [4;0;0], [0;4;0], 1, 1, 1, [0;0;1], sparse ([4;0;1]), [0;4;1], [0;0;-1], [4;0;-1], [0;4;-1], [1;1;3])
%!error id=slabgap:notRealDouble slabgap ([0;0;0], [4;0;0], [0;4;0], 1, 1, 1, [0;0;1], [4;0;1], [0;4;1], [0;0;-1], [4;0;-1], [0;4;-1], [1;1;3i])
%!error <argument 12 \(second tangent triangle, vertex g3\) must have at least 3 elements> slabgap ([0;0;0], [4;0;0], [0;4;0], 1, 1, 1, [0;0;1], [4;0;1], [0;4;1], [0;0;-1], [4;0;-1], [0;4], [1;1;3])
%!error id=slabgap:notScalar slabgap ([0;0;0], [4;0;0], [0;4;0], 1, [], 1, [0;0;1], [4;0;1], [0;4;1], [0;0;-1], [4;0;-1], [0;4;-1], [1;1;3])
%!error id=slabgap:notScalar slabgap ([0;0;0], [4;0;0], [0;4;0], 1, 1, 1+2i, [0;0;1], [4;0;1], [0;4;1], [0;0;-1], [4;0;-1], [0;4;-1], [1;1;3])
%!error id=slabgap:wrongRows slabgap ([0;0;0], [4;0;0], [0;4;0], 1, 1, 1, [0;0;1], [4;0;1], [0;4;1], [0;0;-1], [4;0;-1], [0;4;-1], [1 1; 1 3])
%!error id=slabgap:wrongRows slabgap ([0;0;0], [4;0;0], [0;4;0], 1, 1, 1, [0;0;1], [4;0;1], [0;4;1], [0;0;-1], [4;0;-1], [0;4;-1], [1 1 3])
