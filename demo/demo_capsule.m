function file = demo_capsule (out_dir)
  % capsulegap over the plane z = 0 through a capsule's axis.
  c1 = [0; 0; 0]; c2 = [4; 0; 0];
  x = linspace (-3, 6, 361); y = linspace (-3.5, 3.5, 281);
  [X, Y] = meshgrid (x, y);
  D = reshape (capsulegap (c1, c2, 2, 1, [X(:)'; Y(:)'; zeros(1, numel (X))]), size (X));
  file = fullfile (out_dir, "capsulegap.png");
  plot_signed_distance (file, x, y, D, ...
    "capsulegap: signed distance to the hull of two spheres (r = 2 and 1), plane z = 0; +: centres", ...
    [c1, c2]);
endfunction
