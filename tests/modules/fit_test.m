## The fit of the demo (demo/fit_motion_and_scale.m): a rigid motion and a
## uniform scale of the hand model recovered from a noise-free depth frame
## of the unmoved hand, with modelsnap's distances and modeljacobian.

## The motion of a start: a turn by `degrees` about `axis_`, a translation of
## length `distance` along `direction`, and a scale.
%!function motion = start_motion (axis_, degrees, direction, distance, scale)
%!  motion = struct ("rotation", rotation_exp (degrees * pi / 180 * axis_(:) / norm (axis_)), ...
%!                   "translation", distance * direction(:) / norm (direction), "scale", scale);
%!endfunction

## From starts 10 degrees (about several axes), 10% of the hand's size (the
## RMS distance of its centres from their centroid, 6.1 cm; in the image
## plane, away from the camera and towards it) and 10% in scale away, the
## fit ends at the unmoved hand: rotation, translation and scale within
## 1e-8, in at most 30 iterations, converging quadratically.
%!test
%! addpath (fullfile (fileparts (which ("run_module_test")), "..", "..", "demo"));
%! [C, R, E, T, P] = hullkit_hand (60, 0);
%! size_ = sqrt (mean (sum ((C - mean (C, 2)) .^ 2, 1)));
%! starts = {[1 2 3],   [2 -2 -1], 1.1;
%!           [0 0 1],   [1 0 0],   1 / 1.1;
%!           [1 0 0],   [0 1 0],   1.1;
%!           [0 1 0],   [-1 -1 0], 1 / 1.1;
%!           [-1 1 2],  [1 1 1],   1.1;
%!           [3 -1 -1], [0 0 1],   1 / 1.1;
%!           [1 -1 0],  [0 0 -1],  1.1};
%! for i = 1:rows (starts)
%!   [axis_, direction, scale] = starts{i, :};
%!   start = start_motion (axis_, 10, direction, 0.1 * size_, scale);
%!   [fitted, history] = fit_motion_and_scale (C, R, E, T, P, start);
%!   Q = fitted.rotation;
%!   turn = norm ([Q(3, 2) - Q(2, 3); Q(1, 3) - Q(3, 1); Q(2, 1) - Q(1, 2)]) / 2;
%!   assert ([turn, norm(fitted.translation), abs(fitted.scale - 1)] < 1e-8, ...
%!           "start %d: rotation %g, translation %g, scale %g left", i, turn, ...
%!           norm (fitted.translation), fitted.scale - 1);
%!   assert (trace (Q) > 2.9);   # the turn measured is small, not near pi
%!   assert (rows (history) <= 30);
%!   ## Gauss-Newton on a problem of zero residual converges quadratically
%!   ## when the Jacobian is exact (a radius derivative 20% off made it
%!   ## linear here, each step gaining a factor of about 40): from 1e-2 on,
%!   ## until rounding, each rms distance is within 10 times the square of
%!   ## the one before.
%!   rms = history(:, 2);
%!   near = find (rms(1:end - 1) < 1e-2 & rms(2:end) > 1e-13);
%!   assert (rms(near + 1) <= 10 * rms(near) .^ 2, "start %d: rms distances %s", i, ...
%!           sprintf ("%.1e ", rms));
%! endfor
