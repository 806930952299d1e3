function file = demo_model (out_dir)
  % modelsnap on the hand-like sphere model: its signed distance in the
  % palm's plane z = 0, and a few points of that plane joined to their
  % closest points on the model (drawn in the plane; their heights differ).
  [C, R, E, T] = hullkit_hand ();
  x = linspace (-7, 9, 321); y = linspace (-17, 16, 561);
  [X, Y] = meshgrid (x, y);
  D = reshape (modelsnap (C, R, E, T, [X(:)'; Y(:)'; zeros(1, numel (X))]), size (X));
  f = figure ("visible", "off", "position", [0 0 760 1000]);
  draw_signed_distance (x, y, D, 2.5, C, 8, 1.5);
  P = [-6 -5 0; 7 -4 0; 8 5 0; -6 8 0; 0 -16 0; 5.5 13 0; -2 12 0; 2.5 -1 0; -5 2 0; 4 -9 0]';
  [d, part, q] = modelsnap (C, R, E, T, P);
  for j = 1:columns (P)
    plot ([P(1, j) q(1, j)], [P(2, j) q(2, j)], "w-", "linewidth", 2);
  endfor
  plot (P(1, :), P(2, :), "wo", "markersize", 7, "markerfacecolor", "k", "linewidth", 1.5);
  plot (q(1, :), q(2, :), "ws", "markersize", 6, "markerfacecolor", "w");
  title (sprintf ("modelsnap: hand of %d parts in z = 0; points (dots) to closest points (squares)", ...
                  columns (E) + columns (T)));
  file = fullfile (out_dir, "modelsnap.png");
  save_figure (f, file, 90);
endfunction
