## The example model shipped beside the modules: hullkit_hand and
## hullkit_depth_frame.

## The hand: 30 spheres, 17 capsules and 14 slabs that modelsnap takes; its
## copies side by side; a noise-free frame on the model's surface, facing
## the camera, one point per pixel at most.
%!test
%! [C, R, E, T] = hullkit_hand ();
%! assert ([columns(C), columns(E), columns(T)], [30 17 14]);
%! assert (size (R), [1 30]); assert (all (R > 0));
%! [C9, R9, E9, T9] = hullkit_hand ([], [], 9);
%! assert ([columns(C9), columns(E9), columns(T9)], 9 * [30 17 14]);
%! assert (E9(:, 18:34), E + 30);   # the second hand's capsules
%! [~, ~, ~, ~, P] = hullkit_hand (40, 0);
%! assert (rows (P), 3);
%! assert (columns (P) > 0.3 * 40 ^ 2 && columns (P) <= 40 ^ 2);
%! [d, ~, q, s] = modelsnap (C, R, E, T, P);
%! assert (max (abs (d)) < 1e-9);
%! assert (all (q(3, :) - s(3, :) > 0));   # the surface faces the camera (+z)

## The frame: reproducible, from its own generator (the caller's random
## state is left as it was), the noise along the view only and of the
## asked size; the defaults are 100 pixels and noise 0.05.
%!test
%! [C, R, E, T] = hullkit_hand ();
%! rand ("state", 7); randn ("state", 7); before = [rand(), randn()];
%! rand ("state", 7); randn ("state", 7);
%! P = hullkit_depth_frame (C, R, E, T, 50, 0.2);
%! assert ([rand(), randn()], before);
%! assert (isequal (hullkit_depth_frame (C, R, E, T, 50, 0.2), P));
%! P0 = hullkit_depth_frame (C, R, E, T, 50, 0);
%! assert (P(1:2, :), P0(1:2, :));
%! assert (std (P(3, :) - P0(3, :)), 0.2, 0.02);
%! [~, ~, ~, ~, D] = hullkit_hand ();
%! assert (isequal (D, hullkit_depth_frame (C, R, E, T, 100, 0.05)));

## A pixel count that is no whole number of at least 1, or a noise that is
## negative or not finite, is refused before any work.
%!test
%! [C, R, E, T] = hullkit_hand ();
%! bad = {{0, 0.05}, {-3, 0.05}, {2.5, 0.05}, {NaN, 0.05}, {Inf, 0.05}, ...
%!        {[10 10], 0.05}, {"a", 0.05}, {10, -0.1}, {10, NaN}, {10, Inf}, ...
%!        {10, 1i}, {10, [0 1]}};
%! for k = 1:numel (bad)
%!   try
%!     hullkit_depth_frame (C, R, E, T, bad{k}{:});
%!     error ("case %d was not refused", k);
%!   catch err
%!     assert (err.identifier, "hullkit_depth_frame:badValue");
%!   end
%! end
%! assert (rows (hullkit_depth_frame (C, R, E, T, int32 (8), single (0))), 3);
