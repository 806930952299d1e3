## Tests of the capsulegap module through the host.

%!test # 3-D reference capsule, N x 1 output
%! d = capsulegap ([0; 0; 0], [4; 0; 0], 2, 1, [2 2 6; 5 0.5 1; 0 0 0]);
%! assert (d, [3.3412; -1.0159; sqrt(5) - 1], 5e-5);

%!test # 2-D cylinder; the larger sphere may come second
%! assert (capsulegap ([0; 0], [3; 0], 1, 1, [1.5 1.5 -2; 3 0.5 0]), [2; -0.5; 1], 1e-12);
%! assert (capsulegap ([0; 0], [1; 0], 0.5, 1, [0.9; 3]), 2.0017, 5e-5);

%!test # points that are their own skeleton point lie at depth rho; 1-D is an interval
%! assert (capsulegap ([0; 0; 0], [4; 0; 0], 2, 1, [2 0 4; 0 0 0; 0 0 0]), [-1.5; -2; -1], 1e-12);
%! assert (capsulegap (0, 4, 2, 1, [2 6 -3 4.5]), [-3; 1; 1; -0.5], 1e-12);

%!test # the normal through p passes c1 beyond c2 only past |c1 - f|
%! assert (capsulegap ([0; 0; 0], [1; 0; 0], 2, 1.5, [1.5; 2; 0]), 0.48205, 5e-6);

%!test # N = 0, the boundary gives +0, and degenerate capsules give NaN
%! d = capsulegap ([0; 0; 0], [4; 0; 0], 2, 1, zeros (3, 0));
%! assert (size (d), [0 1]);
%! d = capsulegap ([0; 0; 0], [4; 0; 0], 2, 1, [-2; 0; 0]);
%! assert (d, 0); assert (1 / d, Inf);
%! assert (isnan (capsulegap ([1; 1], [1; 1], 2, 1, [3; 0])));

%!test # tangent up to rounding: the larger ball, not NaN; the centre of a radius-0 sphere gives +0
%! r1 = norm ([0.3 1.7]);
%! assert (capsulegap ([0; 0; 0], [0.3; 1.7; 0], r1, 0, [1; 0; 0]), 1 - r1, 1e-15);
%! assert (capsulegap ([0; 0], [0.3; 1.7], r1, 0, [1 2; 0 -1]), [1; sqrt(5)] - r1, 1e-15);
%! d = capsulegap ([0; 0; 0], [4; 0; 0], 2, 0, [4; 0; 0]);
%! assert (d, 0); assert (1 / d, Inf);

%!test # extreme magnitudes are scaled for the call: no overflow, no subnormal squares
%! d = capsulegap ([0; 0; 0], [4e200; 0; 0], 2e200, 1e200, [2e200 6e200; 5e200 1e200; 0 0]);
%! assert (d, [3.3412e200; (sqrt(5) - 1) * 1e200], -5e-5);
%! assert (capsulegap ([0; 0; 0], [4e-170; 0; 0], 2e-170, 1e-170, [2e-170; 5e-170; 0]), 3.3412e-170, -5e-5);
%! assert (capsulegap ([0; 0; 0], [4; 0; 0], 2, 1, [2; 1e-160; 0]), -1.5);

%!test # d = 0 gives +0 for every point; scalars may be any real numeric class
%! assert (capsulegap (zeros (0, 1), zeros (0, 1), 2, 1, zeros (0, 4)), zeros (4, 1));
%! assert (capsulegap ([0; 0], [3; 0], int32 (1), true, [1.5; 3]), 2, 1e-12);

%!test # a large matrix against the exact hull of the two balls; each column as a call of its own
%! rand ("seed", 1);
%! P = [6 * rand(3, 4000) - 3, 16 * rand(3, 1000) - 8];   # some beyond c2 where the normal passes c1
%! d = capsulegap ([0; 0; 0], [2; 1; 0], 1.5, 0.5, P);
%! assert (d, hull_of_balls_distance ([0 2; 0 1; 0 0], [1.5 0.5], P), 1e-12);
%! for j = [1 17 999 5000]
%!   assert (d(j), capsulegap ([0; 0; 0], [2; 1; 0], 1.5, 0.5, P(:, j)));
%! endfor
%! Q = [6 * rand(5, 2000) - 3, 16 * rand(5, 1000) - 8];   # five dimensions, smaller sphere first
%! assert (capsulegap ([0; 1; 0; 2; 0], [2; 1; 0; 0; 1], 0.5, 1.5, Q), ...
%!         hull_of_balls_distance ([0 2; 1 1; 0 0; 2 0; 0 1], [0.5 1.5], Q), 1e-12);

%!error id=capsulegap:tooFewInputs capsulegap ([0; 0; 0], [4; 0; 0], 2, 1)
%!error id=capsulegap:tooManyOutputs [a, b] = capsulegap ([0; 0; 0], [4; 0; 0], 2, 1, [1; 2; 3])
%!error <pass the centres as d x 1 columns> capsulegap ([0 0 0], [4; 0; 0], 2, 1, [2 2 6; 5 0.5 1; 0 0 0])
%!error id=capsulegap:wrongRows capsulegap ([0; 0; 0], [4; 0; 0], 2, 1, [1; 2])
%!error id=capsulegap:wrongRows capsulegap ([0; 0; 0], [4; 0; 0], 2, 1, ones (3, 2, 2))
%!error <argument 2 \(centre c2\) must have at least 3 elements> capsulegap ([0; 0; 0], [4; 0], 2, 1, [1; 2; 3])
%!error id=capsulegap:tooFewElements capsulegap (zeros (3, 0), [4; 0; 0], 2, 1, [1; 2; 3])
%!error id=capsulegap:notRealDouble capsulegap (@sin, [4; 0; 0], 2, 1, [1; 2; 3])
%!error id=capsulegap:notRealDouble capsulegap ([0; 0; 0], [4; 0; 0], 2, 1, single ([1; 2; 3]))
%!error id=capsulegap:notRealDouble capsulegap ([0; 0; 0], [4; 0; 0], 2, 1, sparse ([1; 2; 3]))
%!error id=capsulegap:notScalar capsulegap ([0; 0; 0], [4; 0; 0], [], 1, [1; 2; 3])
%!error id=capsulegap:notScalar capsulegap ([0; 0; 0], [4; 0; 0], 2, {1}, [1; 2; 3])
