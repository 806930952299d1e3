function file = demo_transform (out_dir)
  % envelopescan on a drawn test image: its distance map and the regions
  % of pixels sharing the same nearest feature shape.
  m = 240; n = 320;
  [c, r] = meshgrid (0:n-1, 0:m-1);
  shapes = zeros (m, n);                                   % shape id of each feature pixel
  shapes(abs (hypot (r - 80, c - 90) - 45) < 1) = 1;       % ring
  shapes(170:200, 40:110) = 2;                             % filled box
  shapes(abs ((r - 40) - 0.6 * (c - 200)) < 0.8 & c > 200 & c < 300) = 3;  % line
  dots = [150 250; 200 290; 120 200];                                     % small disks
  for j = 1:rows (dots)
    shapes(hypot (r - dots(j, 1), c - dots(j, 2)) <= 2) = 3 + j;
  endfor
  bw = double (shapes > 0);
  [D, idx] = envelopescan (bw);
  regions = shapes(idx + 1);                               % indices are 0-based
  f = figure ("visible", "off", "position", [0 0 1500 430]);
  subplot (1, 3, 1);
  imagesc (bw); axis image; colormap (gca, gray); title ("test image (features: value >= 0.5)");
  subplot (1, 3, 2);
  imagesc (D); axis image; colormap (gca, jet (256)); cb = colorbar (); ylabel (cb, "pixels");
  title ("envelopescan: distance to the nearest feature pixel");
  subplot (1, 3, 3);
  imagesc (regions); axis image; colormap (gca, [0.9 0.6 0.3; 0.4 0.7 0.4; 0.35 0.55 0.9; 0.8 0.3 0.6; 0.9 0.85 0.3; 0.5 0.4 0.8]);
  hold on; contour (D, [0.5 0.5], "k");
  title ("nearest-feature index: the shape it belongs to");
  file = fullfile (out_dir, "envelopescan.png");
  save_figure (f, file, 80);
endfunction
