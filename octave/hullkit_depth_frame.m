function P = hullkit_depth_frame (C, R, E, T, pixels, noise)
%HULLKIT_DEPTH_FRAME A synthetic depth frame of a sphere model.
%   P = HULLKIT_DEPTH_FRAME (C, R, E, T, PIXELS, NOISE)
%
%   The model (as MODELSNAP takes it) seen from above (+z) by a camera of
%   PIXELS x PIXELS pixels over the model's extent in x and y: P holds, one
%   per column (3 x N), a point for each pixel that sees the model, on the
%   front-most surface of the model found in it, moved along the view (z)
%   by Gaussian noise of standard deviation NOISE (default 0.05; 0 leaves
%   the points on the surface). The surface is sampled by projecting random
%   points around the model onto it with MODELSNAP (20 PIXELS^2 of them, at
%   least 10^4), keeping the samples on the model's outer surface that face
%   the camera and, per pixel, the one nearest to the camera. Reproducible:
%   it draws from its own seeded generator and restores the caller's.
%   PIXELS must be a whole number of at least 1 and NOISE a finite number
%   of at least 0 (others are refused, hullkit_depth_frame:badValue).
%
%   See also HULLKIT_HAND, MODELSNAP.
  if (nargin < 6)
    noise = 0.05;
  end
  if (! (isnumeric (pixels) && isreal (pixels) && isscalar (pixels) ...
         && pixels >= 1 && pixels == fix (pixels) && isfinite (pixels)))
    error ("hullkit_depth_frame:badValue", ...
           "hullkit_depth_frame: PIXELS must be a whole number of at least 1");
  end
  if (! (isnumeric (noise) && isreal (noise) && isscalar (noise) ...
         && noise >= 0 && isfinite (noise)))
    error ("hullkit_depth_frame:badValue", ...
           "hullkit_depth_frame: NOISE must be a finite number of at least 0");
  end
  pixels = double (pixels); noise = double (noise);
  state = rand ('state'); nstate = randn ('state');
  rand ('state', 1); randn ('state', 1);
  restore = onCleanup (@() restore_generators (state, nstate));
  lo = min (C - R, [], 2); hi = max (C + R, [], 2);
  samples = max (20 * pixels ^ 2, 10000);
  Q = lo + (hi - lo) .* rand (3, samples);
  [~, ~, Q, S] = modelsnap (C, R, E, T, Q);
  facing = Q(3, :) - S(3, :) > 0;  % the outward normal faces the camera
  Q = Q(:, facing);
  % a surface point of one part may lie inside another: keep those on the
  % model's own surface
  Q = Q(:, modelsnap (C, R, E, T, Q) > -1e-9);
  ix = min (pixels, 1 + floor (pixels * (Q(1, :) - lo(1)) / (hi(1) - lo(1))));
  iy = min (pixels, 1 + floor (pixels * (Q(2, :) - lo(2)) / (hi(2) - lo(2))));
  pixel = sub2ind ([pixels pixels], ix, iy);
  % the front-most sample of each pixel: sort by height, keep the last
  [~, order] = sortrows ([pixel' Q(3, :)']);
  pixel = pixel(order); Q = Q(:, order);
  last = [pixel(1:end - 1) ~= pixel(2:end), true];
  P = Q(:, last);
  P(3, :) = P(3, :) + noise * randn (1, size (P, 2));
end

function restore_generators (state, nstate)
  rand ('state', state);
  randn ('state', nstate);
end
