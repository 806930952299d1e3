## Tests of the capsulesnap module through the host.
## The reference capsule: spheres (0,0,0) r 2 index 7 and (4,0,0) r 1 index 9.

%!shared c1, c2, tol
%! c1 = [0; 0; 0]; c2 = [4; 0; 0]; tol = 5e-5;

%!test # side: all four outputs, their shapes and values
%! [k, q, s, in] = capsulesnap ([2; 5; 0], c1, c2, 2, 1, 7, 9);
%! assert (k, [7; 9]);
%! assert (q, [1.1647; 1.7649; 0], tol);
%! assert (s, [0.7090; 0; 0], tol);
%! assert (in, 0);
%! assert (class (k), "double"); assert (size (in), [1 1]);

%!test # inside flag, second cap, larger sphere given second
%! [~, ~, ~, in] = capsulesnap ([2; 0.5; 0], c1, c2, 2, 1, 7, 9);
%! assert (in, 1);
%! [k, ~, s] = capsulesnap ([6; 1; 0], c1, c2, 2, 1, 7, 9);
%! assert (k, 9); assert (s, [4; 0; 0]);
%! k = capsulesnap ([2; 5; 0], c2, c1, 1, 2, 9, 7);
%! assert (k, [7; 9]);

%!test # on the axis: no direction, NaN surface point, inside
%! [k, q, s, in] = capsulesnap ([2; 0; 0], c1, c2, 2, 1, 7, 9);
%! assert (all (isnan (q))); assert (s, [2; 0; 0]); assert (in, 1); assert (k, [7; 9]);

%!test # tangent up to rounding: the larger sphere's cap; at the centre of a radius-0 sphere: on the surface
%! r1 = norm ([0.3 1.7]);
%! [k, q, s, in] = capsulesnap ([1; 0; 0], [0; 0; 0], [0.3; 1.7; 0], r1, 0, 7, 9);
%! assert (k, 7); assert (s, [0; 0; 0]); assert (q, [r1; 0; 0], 1e-15); assert (in, 1);
%! [k, q, s, in] = capsulesnap ([4; 0; 0], c1, c2, 2, 0, 7, 9);
%! assert (q, [4; 0; 0]); assert (s, [4; 0; 0]); assert (in, 0);

%!test # 1e-14 from the axis: the surface point on the surface, not 1.1e-4 inside
%! a = [0.1; 0.2; 0.3]; b = [1.3; -0.4; 1.1]; u = b - a; w = cross (u, [0; 0; 1]); w = w / norm (w);
%! [k, q] = capsulesnap (a + 0.4 * u + 1e-14 * w, a, b, 1.25, 1.25, 7, 9);
%! assert (k, [7; 9]);
%! assert (capsulegap (a, b, 1.25, 1.25, q), 0, 1e-12);

%!test # index conversions
%! cases = {7.9, 7; -0.5, 0; -1, 2^64; 2^64, 2^63; 1e300, 2^63; Inf, 2^63; NaN, 2^63; 2^53, 2^53};
%! for j = 1:rows (cases)
%!   k = capsulesnap ([-3; 0; 4], c1, c2, 2, 1, cases{j, 1}, 9);
%!   assert (k, cases{j, 2}, sprintf ("index %g", cases{j, 1}));
%! endfor

%!test # rows, longer arrays and integer or logical scalars read like columns
%! [k0, q0, s0] = capsulesnap ([2; 5; 0], c1, c2, 2, 1, 7, 9);
%! [k1, q1, s1] = capsulesnap ([2 5 0], c1', [4 0 0 99], int8 (2), true, uint16 (7), 9);
%! assert (k1, k0); assert (q1, q0); assert (s1, s0);
%! [k2, q2] = capsulesnap ([2 0; 5 7], c1, c2, 2, 1, 7, 9);
%! assert (q2, q0);

%!test # output counts 0 to 4
%! capsulesnap ([2; 5; 0], c1, c2, 2, 1, 7, 9);
%! assert (ans, [7; 9]);
%! [a, b] = capsulesnap ([2; 5; 0], c1, c2, 2, 1, 7, 9);
%! assert (size (b), [3 1]);

%!test # extra inputs are ignored
%! assert (capsulesnap ([6; 1; 0], c1, c2, 2, 1, 7, 9, "extra"), 9);

## Refused calls, by identifier.
%!error <at least 7 inputs> capsulesnap ()
%!error id=capsulesnap:tooFewInputs capsulesnap ([1; 2; 3], [0; 0; 0], [4; 0; 0], 2, 1, 7)
%!error id=capsulesnap:tooManyOutputs [a, b, c, d, e] = capsulesnap ([1; 2; 3], [0; 0; 0], [4; 0; 0], 2, 1, 7, 9)
%!error <argument 1 \(query point p\)> capsulesnap (@sin, [0; 0; 0], [4; 0; 0], 2, 1, 7, 9)
%!error id=capsulesnap:notRealDouble capsulesnap ({1, 2, 3}, [0; 0; 0], [4; 0; 0], 2, 1, 7, 9)
%!error id=capsulesnap:notRealDouble capsulesnap (single ([1; 2; 3]), [0; 0; 0], [4; 0; 0], 2, 1, 7, 9)
%!error id=capsulesnap:notRealDouble capsulesnap ([1; 2; 3], sparse ([0; 0; 1]), [4; 0; 0], 2, 1, 7, 9)
%!error id=capsulesnap:notRealDouble capsulesnap ([1; 2; 3], [0; 0; 0], [4; 0; 1i], 2, 1, 7, 9)
%!error id=capsulesnap:notRealDouble capsulesnap ("abc", [0; 0; 0], [4; 0; 0], 2, 1, 7, 9)
%!error <argument 3 \(centre c2\) must have at least 3 elements> capsulesnap ([1; 2; 3], [0; 0; 0], [4; 0], 2, 1, 7, 9)
%!error id=capsulesnap:tooFewElements capsulesnap ([], [0; 0; 0], [4; 0; 0], 2, 1, 7, 9)
%!error <argument 4 \(radius r1\)> capsulesnap ([1; 2; 3], [0; 0; 0], [4; 0; 0], [], 1, 7, 9)
%!error id=capsulesnap:notScalar capsulesnap ([1; 2; 3], [0; 0; 0], [4; 0; 0], 2, "1", 7, 9)
%!error id=capsulesnap:notScalar capsulesnap ([1; 2; 3], [0; 0; 0], [4; 0; 0], 2, 1, {7}, 9)
%!error id=capsulesnap:notScalar capsulesnap ([1; 2; 3], [0; 0; 0], [4; 0; 0], 2, 1, 7, 1+2i)
%!error id=capsulesnap:notScalar capsulesnap ([1; 2; 3], [0; 0; 0], [4; 0; 0], 2, 1, 7, struct ())
