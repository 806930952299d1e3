function file = demo_model (out_dir)
  % modelsnap on the hand-like sphere model: its signed distance in the
  % palm's plane z = 0, the centres of the spheres in that plane (the
  % fingers and the thumb curl out of it), and points of the plane joined to
  % their closest points on the model, for points whose closest points lie
  % in the plane too, so that both ends are where the picture shows them.
  [C, R, E, T] = hullkit_hand ();
  x = linspace (-7, 9, 321); y = linspace (-17, 16, 561);
  [X, Y] = meshgrid (x, y);
  D = reshape (modelsnap (C, R, E, T, [X(:)'; Y(:)'; zeros(1, numel (X))]), size (X));
  f = figure ("visible", "off", "position", [0 0 760 1000]);
  in_slice = C(3, :) == 0;
  draw_signed_distance (x, y, D, 2.5, C(:, in_slice), 8, 1.5);
  % candidates of the grid 1 to 2 outside the hand, kept where the closest
  % point lies in z = 0 (inside, the nearest part's surface point may lie
  % within another part); one in each of 16 directions around the palm
  near = find (D(:) > 1 & D(:) < 2);
  P = [X(near)'; Y(near)'; zeros(1, numel (near))];
  [d, part, q] = modelsnap (C, R, E, T, P);
  sector = floor (8 * (atan2 (P(2, :) - 2, P(1, :)) / pi + 1));
  keep = [];
  for k = unique (sector(abs (q(3, :)) < 1e-9))
    keep(end + 1) = find (sector == k & abs (q(3, :)) < 1e-9, 1);
  endfor
  P = P(:, keep); q = q(:, keep);
  for j = 1:columns (P)
    plot ([P(1, j) q(1, j)], [P(2, j) q(2, j)], "w-", "linewidth", 2);
  endfor
  plot (P(1, :), P(2, :), "wo", "markersize", 7, "markerfacecolor", "k", "linewidth", 1.5);
  plot (q(1, :), q(2, :), "ws", "markersize", 6, "markerfacecolor", "w");
  title (sprintf ("modelsnap: hand of %d parts, slice z = 0; +: centres of its spheres in the slice", ...
                  columns (E) + columns (T)));
  xlabel ("x     (dots: points whose closest points, the squares, lie in the slice too)");
  file = fullfile (out_dir, "modelsnap.png");
  save_figure (f, file, 90);
endfunction
