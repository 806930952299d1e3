function file = demo_slab (out_dir)
  % slabgap over the plane of the three centres.
  C = [0 4 1; 0 0 3; 0 0 0];
  r = [1 0.5 0.8];
  [F, G] = slabfaces (C(:, 1), C(:, 2), C(:, 3), r(1), r(2), r(3));
  x = linspace (-2, 5.5, 301); y = linspace (-2, 4.5, 261);
  [X, Y] = meshgrid (x, y);
  P = [X(:)'; Y(:)'; zeros(1, numel (X))];
  D = reshape (slabgap (C(:, 1), C(:, 2), C(:, 3), r(1), r(2), r(3), ...
                        F(:, 1), F(:, 2), F(:, 3), G(:, 1), G(:, 2), G(:, 3), P), size (X));
  file = fullfile (out_dir, "slabgap.png");
  plot_signed_distance (file, x, y, D, ...
    "slabgap: distance to the hull of three spheres (r = 1, 0.5, 0.8) in the plane of their centres (+)", C);
endfunction
