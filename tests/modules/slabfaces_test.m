## Tests of the slabfaces module through the host.

%!test # three unit spheres in z = 0: faces at z = +1 and z = -1, as doubles
%! [F, G] = slabfaces ([0; 0; 0], [4; 0; 0], [0; 4; 0], 1, 1, 1);
%! assert (F, [0 4 0; 0 0 4; 1 1 1]);
%! assert (G, [0 4 0; 0 0 4; -1 -1 -1]);
%! assert (class (F), "double"); assert (class (G), "double");
%! ## the other winding swaps the sides; rows and integer radii read alike
%! [F2, G2] = slabfaces ([0 0 0], [0 4 0], [4; 0; 0], int8 (1), 1, true);
%! assert (F2, G(:, [1 3 2])); assert (G2, F(:, [1 3 2]));
%! slabfaces ([0; 0; 0], [4; 0; 0], [0; 4; 0], 1, 1, 1);
%! assert (ans, F);

## Random spheres, equal and unequal radii: the vertices lie at c_i + r_i n
## for the two unit normals n of tangent_plane_normals, and slabgap
## with these triangles gives the exact distance to the hull of the three
## balls (its support function at the directions where it can peak).
%!test
%! rand ("seed", 12); randn ("seed", 12);
%! slabs = 0;
%! while (slabs < 60)
%!   c = 2 * randn (3, 3);
%!   if (mod (slabs, 3) == 0) r = 0.8 * ones (3, 1); else r = 1.5 * rand (3, 1); endif
%!   [N, n0] = tangent_plane_normals (c, r);
%!   if (n0' * n0 > 0.9 || norm (cross (c(:, 1) - c(:, 2), c(:, 1) - c(:, 3))) < 0.5) continue; endif
%!   [F, G] = slabfaces (c(:, 1), c(:, 2), c(:, 3), r(1), r(2), r(3));
%!   assert (F, c + r' .* N(:, 1), 1e-12);
%!   assert (G, c + r' .* N(:, 2), 1e-12);
%!   P = [c + 0.3 * randn(3, 3), F, G + 0.5 * N(:, 2), 4 * randn(3, 60)];
%!   d = slabgap (c(:, 1), c(:, 2), c(:, 3), r(1), r(2), r(3), F(:, 1), F(:, 2), F(:, 3), ...
%!                G(:, 1), G(:, 2), G(:, 3), P);
%!   assert (d, slabgap_vectorized (c, r, N, P), 1e-9);
%!   slabs += 1;
%! endwhile

## No two tangent planes: refused, never NaN faces.
%!error id=slabfaces:noTangentPlane slabfaces ([0;0;0], [1;0;0], [3;0;0], 1, 1, 1)
%!error id=slabfaces:noTangentPlane slabfaces ([1;2;3], [1;2;3], [0;4;0], 1, 1, 1)
%!error id=slabfaces:noTangentPlane slabfaces ([0;0;0], [4;0;0], [2;0.5;0], 2, 2, 0.5)
%!error id=slabfaces:noTangentPlane slabfaces ([-10;0;0], [0;1;0], [10;0;0], 1, 2.5, 1)
%!error id=slabfaces:noTangentPlane slabfaces ([0;0;NaN], [4;0;0], [0;4;0], 1, 1, 1)
%!error <slope of the linear r with r\(ci\) = ri is at least 1> slabfaces ([0;0;0], [4;0;0], [2;0;0], 2, 2, 0.5)
## r = 10 - 2x at all three centres: no sphere inside the hull of the others,
## yet the slope of r is 2.
%!error <slope of the linear r with r\(ci\) = ri is at least 1> slabfaces ([0;0;0], [2;100;0], [4;-100;0], 10, 6, 2)

%!test # two tangent planes exactly when the linear r over the centres' plane has slope below 1
%! rand ("seed", 3);
%! for trial = 1:300
%!   c = 4 * rand (3, 3) - 2;  r = 2 * rand (1, 3);
%!   A = [c(:, 2) - c(:, 1), c(:, 3) - c(:, 1)];   # r(c1 + A*t) = r1 + t'*g
%!   g = [r(2) - r(1); r(3) - r(1)];
%!   slope = norm (A * ((A' * A) \ g));            # the gradient lies in the plane
%!   if (abs (slope - 1) < 1e-6)
%!     continue;
%!   endif
%!   try
%!     slabfaces (c(:, 1), c(:, 2), c(:, 3), r(1), r(2), r(3));
%!     found = true;
%!   catch err
%!     assert (err.identifier, "slabfaces:noTangentPlane");
%!     found = false;
%!   end_try_catch
%!   assert (found, slope < 1, sprintf ("trial %d, slope %g", trial, slope));
%! endfor

%!test # any magnitude: the faces of the spheres times s are the faces times s
%! c = [0 4 1; 0 0 3; 0 0 0];  r = [1.5 1 0.75];
%! [F, G] = slabfaces (c(:, 1), c(:, 2), c(:, 3), r(1), r(2), r(3));
%! for s = [2^-1000, 2^-270, 2^300, 2^1000]
%!   [Fs, Gs] = slabfaces (c(:, 1) * s, c(:, 2) * s, c(:, 3) * s, r(1) * s, r(2) * s, r(3) * s);
%!   assert ([Fs, Gs], [F, G] * s);
%! endfor
%! [Fs, Gs] = slabfaces (c(:, 1) * 1e77, c(:, 2) * 1e77, c(:, 3) * 1e77, ...
%!                       r(1) * 1e77, r(2) * 1e77, r(3) * 1e77);
%! assert ([Fs, Gs] / 1e77, [F, G], 8 * eps);

## Refused calls, by identifier.
%!error id=slabfaces:badRadius slabfaces ([0;0;0], [4;0;0], [0;4;0], 1, -0.5, 1)
%!error id=slabfaces:badRadius slabfaces ([0;0;0], [4;0;0], [0;4;0], 1, 1, Inf)
%!error <argument 6 \(radius r3\) must be a finite radius of at least 0; got NaN> slabfaces ([0;0;0], [4;0;0], [0;4;0], 1, 1, NaN)
%!error id=slabfaces:tooFewInputs slabfaces ([0;0;0], [4;0;0], [0;4;0], 1, 1)
%!error id=slabfaces:tooManyOutputs [a, b, c] = slabfaces ([0;0;0], [4;0;0], [0;4;0], 1, 1, 1)
%!error id=slabfaces:notRealDouble slabfaces ([0;0;0], {4, 0, 0}, [0;4;0], 1, 1, 1)
%!error id=slabfaces:notRealDouble slabfaces ([0;0;0], [4;0;0], single ([0;4;0]), 1, 1, 1)
%!error id=slabfaces:tooFewElements slabfaces ([0;0], [4;0;0], [0;4;0], 1, 1, 1)
%!error id=slabfaces:notScalar slabfaces ([0;0;0], [4;0;0], [0;4;0], [], 1, 1)
%!error id=slabfaces:notScalar slabfaces ([0;0;0], [4;0;0], [0;4;0], 1, 1i, 1)
