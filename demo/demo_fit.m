function file = demo_fit (out_dir)
  % Fits the hand model, moved by 10 degrees, 10% of its size and 10% in
  % scale, back onto a noise-free depth frame of the unmoved hand with
  % modelsnap's distances and modeljacobian (fit_motion_and_scale): prints
  % each iteration and draws the model before and after over the frame.
  [C, R, E, T, P] = hullkit_hand (100, 0);
  % the hand's size: the RMS distance of its centres from their centroid
  size_ = sqrt (mean (sum ((C - mean (C, 2)) .^ 2, 1)));
  start = struct ("rotation", rotation_exp (10 * pi / 180 * [1; 2; 3] / norm ([1; 2; 3])), ...
                  "translation", 0.1 * size_ * [2; -2; -1] / 3, "scale", 1.1);
  printf ("\nfit: the hand (%d parts) turned by 10 degrees, moved by %.2f cm (10%% of its size)\n", ...
          columns (E) + columns (T), 0.1 * size_);
  printf ("  and scaled by 1.1, fitted back to a depth frame of %d points of the unmoved hand\n", ...
          columns (P));
  printf ("  (Levenberg-Marquardt on modelsnap's distances, modeljacobian and the chain rule to 7 parameters)\n");
  printf ("  iteration  rms distance (cm)  ms (modelsnap + jacobian + normal equations)\n");
  [fitted, history] = fit_motion_and_scale (C, R, E, T, P, start);
  for i = 1:rows (history)
    printf ("  %9d  %17.3e  %6.2f\n", history(i, 1), history(i, 2), 1e3 * history(i, 3));
  end
  rotation = fitted.rotation;
  angle_left = 2 * asin (min (1, norm ([rotation(3, 2) - rotation(2, 3); ...
                                        rotation(1, 3) - rotation(3, 1); ...
                                        rotation(2, 1) - rotation(1, 2)]) / 4));
  printf ("  left: rotation %.1e rad, translation %.1e cm, scale - 1 %.1e\n", angle_left, ...
          norm (fitted.translation), fitted.scale - 1);

  pivot = mean (C, 2);
  [Cs, Rs] = move_model (C, R, pivot, start);
  [Cf, Rf] = move_model (C, R, pivot, fitted);
  f = figure ("visible", "off", "position", [0 0 1100 760]);
  views = {[1 2], "top (x, y)"; [2 3], "side (y, z)"};
  for v = 1:2
    subplot (1, 2, v);
    hold on;
    dims = views{v, 1};
    plot (P(dims(1), :), P(dims(2), :), ".", "color", [0.55 0.55 0.55], "markersize", 3);
    draw_part_outlines (Cs, Rs, E, T, dims, [0.85 0.2 0.15]);
    draw_part_outlines (Cf, Rf, E, T, dims, [0.1 0.35 0.8]);
    both = [Cs - Rs, Cs + Rs, Cf - Rf, Cf + Rf, P];
    lo = min (both(dims, :), [], 2) - 0.5; hi = max (both(dims, :), [], 2) + 0.5;
    daspect ([1 1 1]); xlim ([lo(1) hi(1)]); ylim ([lo(2) hi(2)]); box on;
    title (sprintf ("%s: frame (dots), start (red), fitted (blue)", views{v, 2}));
  end
  file = fullfile (out_dir, "fit.png");
  save_figure (f, file, 90);
end

% The outline of each part seen along the third axis: the convex hull of
% its spheres' discs (the shadow of a hull of balls).
function draw_part_outlines (C, R, E, T, dims, colour)
  turn = linspace (0, 2 * pi, 48);
  circle = [cos(turn); sin(turn)];
  parts = [num2cell(E, 1), num2cell(T, 1)];
  for j = 1:numel (parts)
    s = parts{j};
    X = []; Y = [];
    for i = s'
      X = [X, C(dims(1), i) + R(i) * circle(1, :)];
      Y = [Y, C(dims(2), i) + R(i) * circle(2, :)];
    end
    h = convhull (X, Y);
    plot (X(h), Y(h), "-", "color", colour, "linewidth", 1);
  end
end
